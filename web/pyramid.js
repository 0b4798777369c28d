// The plot's min/max pyramid: level 0 holds, for each bucket of records
// and each channel, the least and greatest valid value, their sum and
// count, and whether the bucket holds an invalid record; each level above
// joins two buckets of the one below. A view of any width is then drawn
// from a few buckets a pixel column, whatever the count of records.

export function createPyramid(channels, bucketRecords) {
  const k = channels;
  const levels = [];
  const level = (L) => {
    if (!levels[L]) {
      levels[L] = { size: 0, min: new Float32Array(0), max: new Float32Array(0), sum: new Float64Array(0),
        count: new Uint32Array(0), bad: new Uint8Array(0) };
    }
    return levels[L];
  };
  const changed = [];
  const room = (at, n) => {
    if (n <= at.bad.length) return;
    const cap = Math.max(n, 2 * at.bad.length, 1024);
    for (const [name, per] of [['min', k], ['max', k], ['sum', k], ['count', k], ['bad', 1]]) {
      const next = new at[name].constructor(cap * per);
      next.set(at[name]);
      at[name] = next;
    }
  };
  return {
    k,
    // Records a bucket of level L covers.
    records: (L) => bucketRecords * k * 2 ** L,
    levels,
    // Room for about this many records, made at once.
    reserve(count) {
      for (let L = 0, n = Math.ceil(count / bucketRecords / k); ; ++L, n = Math.ceil(n / 2)) {
        room(level(L), n);
        if (n <= 1) break;
      }
    },
    // A part from the worker: buckets [from, from + n) of level 0, and
    // the levels above made again where they change.
    add(part) {
      const n = part.bad.length;
      if (n === 0) return;
      const base = level(0);
      room(base, part.from + n);
      base.min.set(part.min, part.from * k);
      base.max.set(part.max, part.from * k);
      base.sum.set(part.sum, part.from * k);
      base.count.set(part.count, part.from * k);
      base.bad.set(part.bad, part.from);
      base.size = Math.max(base.size, part.from + n);
      let from = part.from;
      changed[0] = Math.min(changed[0] ?? from, from);
      for (let L = 1; levels[L - 1].size > 1; ++L) {
        const below = levels[L - 1];
        const at = level(L);
        from = Math.floor(from / 2);
        const size = Math.ceil(below.size / 2);
        room(at, size);
        for (let b = from; b < size; ++b) {
          const l = 2 * b;
          const r = Math.min(2 * b + 1, below.size - 1);
          for (let c = 0; c < k; ++c) {
            const i = b * k + c;
            const li = l * k + c;
            const ri = r * k + c;
            at.min[i] = Math.min(below.min[li], below.min[ri]);
            at.max[i] = Math.max(below.max[li], below.max[ri]);
            at.sum[i] = below.sum[li] + (r !== l ? below.sum[ri] : 0);
            at.count[i] = below.count[li] + (r !== l ? below.count[ri] : 0);
          }
          at.bad[b] = below.bad[l] | below.bad[r];
        }
        at.size = size;
        changed[L] = Math.min(changed[L] ?? from, from);
      }
    },
    // Each level's buckets changed since the last call.
    changes() {
      const out = [];
      changed.forEach((from, L) => {
        const at = levels[L];
        const cut = (a, per) => a.slice(from * per, at.size * per);
        out.push({ L, from, size: at.size, min: cut(at.min, k), max: cut(at.max, k), sum: cut(at.sum, k),
          count: cut(at.count, k), bad: cut(at.bad, 1) });
      });
      changed.length = 0;
      return out;
    },
    put(parts) {
      for (const { L, from, size, min, max, sum, count, bad } of parts) {
        const at = level(L);
        room(at, size);
        at.min.set(min, from * k);
        at.max.set(max, from * k);
        at.sum.set(sum, from * k);
        at.count.set(count, from * k);
        at.bad.set(bad, from);
        at.size = size;
      }
    },
  };
}
