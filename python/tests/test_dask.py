"""decode_dask on a cluster of two worker processes, against decode in one."""
import dask
import numpy as np
import pytest
from distributed import Client, LocalCluster

import neldec

# distributed 2022.12 with tornado 6.2 warns of its own event loop use.
pytestmark = pytest.mark.filterwarnings("ignore:make_current is deprecated:DeprecationWarning")


@pytest.fixture(scope="module")
def client():
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None,
                      host="127.0.0.1") as cluster, Client(cluster) as client:
        yield client


@pytest.mark.parametrize("order, skip, stride, count", [("chl", 0, 3, None), ("lhc", 5, 7, None),
                                                        ("hcl", 2, 4, 2500)])
def test_blocks_on_a_cluster_equal_one_decode(client, tmp_path, order, skip, stride, count):
    data = np.random.default_rng(stride).integers(0, 256, size=skip + 3000 * stride, dtype=np.uint8)
    path = tmp_path / "dump.bin"
    data.tofile(path)
    # 1000 records a block does not divide the bytes by a power of two, so
    # with a stride the blocks' byte ranges start mid-way through the file's
    # pages; 333 puts a block edge inside every run of three.
    for block_records in (1000, 333):
        values, valid = neldec.decode_dask(path, order, skip=skip, stride=stride, count=count,
                                           block_records=block_records)
        assert values.chunks[0][0] == block_records
        got_values, got_valid = dask.compute(values, valid)
        expected_values, expected_valid = neldec.decode(np.memmap(path, np.uint8, mode="r"), order, skip=skip,
                                                        stride=stride, count=count)
        np.testing.assert_array_equal(got_values, expected_values)
        np.testing.assert_array_equal(got_valid, expected_valid)
    # dask.compute ran on the cluster, whose two workers are still there.
    assert len(client.scheduler_info()["workers"]) == 2


def test_empty_and_reduced(client, tmp_path):
    path = tmp_path / "empty.bin"
    path.write_bytes(b"")
    values, valid = neldec.decode_dask(path)
    assert values.shape == (0,) and valid.shape == (0,)
    path = tmp_path / "some.bin"
    path.write_bytes(bytes.fromhex("400001 300001 7D002D") * 1000)
    values, valid = neldec.decode_dask(path, block_records=7)
    assert int(valid.sum().compute()) == 2000
    assert float(values[valid].sum().compute()) == pytest.approx(1045.0, rel=1e-6)
