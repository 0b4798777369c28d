// Node-RED nodes over the neldec package: neldec-decode turns msg.payload's
// three-byte records into values, neldec-encode turns a number into its
// three bytes. Each setting may be given in msg under its own name, which
// overrides the node's. The decoding, the encoding, the names and the
// reading of hex are the package's; these nodes shape payloads.
"use strict";

const inputs = ["auto", "buffer", "bytes", "registers", "hex"];
const decodeOutputs = ["array", "each", "object"];
const encodeOutputs = ["buffer", "bytes", "registers", "hex"];
// The bytes of each pair of 16-bit registers, [0x1122, 0x3344]: "big" as
// Modbus sends them, 11 22 33 44; "little" 22 11 44 33; "big-swap"
// 33 44 11 22; "little-swap" 44 33 22 11. Each is its own inverse.
const wordOrders = {
    big: [0, 1, 2, 3],
    little: [1, 0, 3, 2],
    "big-swap": [2, 3, 0, 1],
    "little-swap": [3, 2, 1, 0],
};

function fault(code, message) {
    const e = new RangeError(message);
    e.code = code;
    return e;
}

// The setting of that name: msg's, else the node's, else the default.
function setting(config, msg, name, fallback) {
    const given = msg[name] !== undefined ? msg[name] : config[name];
    return given === undefined || given === "" ? fallback : given;
}

// The record policy's words for a name that is none of its list.
function named(value, list, what) {
    if (!list.includes(value)) {
        const names = `${list.slice(0, -1).join(", ")} or ${list.at(-1)}`;
        throw fault("invalid_option", `unknown ${what} '${String(value)}' (${names})`);
    }
    return value;
}

// A whole number from the editor's text or from msg.
function count(value, what) {
    const number = typeof value === "string" && value.trim() !== "" ? Number(value) : value;
    if (typeof number !== "number" || !Number.isInteger(number) || number < 0) {
        throw fault("invalid_option", `invalid ${what} '${String(value)}' (a whole number, at least 0)`);
    }
    return number;
}

function wordOrder(config, msg) {
    return wordOrders[named(setting(config, msg, "words", "big"), Object.keys(wordOrders), "word order")];
}

function isBytes(value) {
    return Array.isArray(value) && value.every((b) => Number.isInteger(b) && b >= 0 && b <= 255);
}

function registerBytes(registers, order) {
    if (!Array.isArray(registers) || !registers.every((r) => Number.isInteger(r) && r >= 0 && r <= 0xffff)) {
        throw fault("not_bytes", "expected msg.payload to be an array of 16-bit registers (0 to 65535)");
    }
    if (order[0] >= 2 && registers.length % 2 !== 0) {
        throw fault("not_bytes", `${registers.length} registers cannot be swapped in pairs`);
    }
    const bytes = [];
    for (let i = 0; i < registers.length; i += 2) {
        const pair = registers.slice(i, i + 2).flatMap((r) => [r >> 8, r & 0xff]);
        bytes.push(...order.filter((k) => k < pair.length).map((k) => pair[k]));
    }
    return Uint8Array.from(bytes);
}

// The two registers of a zero byte and the three, in that word order, as a
// device that keeps a record in two registers takes it (skip 1, stride 4).
function bytesToRegisters(bytes, order) {
    const padded = [0, ...bytes];
    const b = order.map((k) => padded[k]);
    return [(b[0] << 8) | b[1], (b[2] << 8) | b[3]];
}

module.exports = async function (RED) {
    const neldec = await import("neldec");

    // msg.payload as bytes, in the form the input setting names.
    function payloadBytes(payload, input, config, msg) {
        switch (input) {
        case "buffer":
            if (!(payload instanceof Uint8Array)) {
                throw fault("not_bytes", "expected msg.payload to be a Buffer");
            }
            return payload;
        case "bytes":
            if (!isBytes(payload)) {
                throw fault("not_bytes", "expected msg.payload to be an array of bytes (0 to 255)");
            }
            return Uint8Array.from(payload);
        case "registers":
            return registerBytes(payload, wordOrder(config, msg));
        case "hex":
            return neldec.readHex(payload);
        default:
            // Only what shows its form: an array may be bytes or registers.
            if (payload instanceof Uint8Array) {
                return payload;
            }
            if (typeof payload === "string") {
                return neldec.readHex(payload);
            }
            throw fault("not_bytes", Array.isArray(payload)
                ? "an array may hold bytes or registers: set the input to bytes or registers"
                : "expected msg.payload to be a Buffer, an array of bytes or registers, or a hex string");
        }
    }

    function names(config, msg) {
        const given = setting(config, msg, "names", []);
        const list = Array.isArray(given) ? given.map(String) : String(given).split(",");
        return list.map((name) => name.trim());
    }

    function failed(node, e, msg, done) {
        node.status({ fill: "red", shape: "ring", text: e.code || "error" });
        node.error(e.message, msg);
        done();
    }

    function NeldecDecode(config) {
        RED.nodes.createNode(this, config);
        const node = this;
        node.on("input", (msg, send, done) => {
            try {
                const input = named(setting(config, msg, "input", "auto"), inputs, "input");
                // What a stream of records does with an invalid one, as nelfp --invalid names it.
                const invalid = named(setting(config, msg, "invalid", "mark"), neldec.names.invalid, "invalid mode");
                const output = named(setting(config, msg, "output", "array"), decodeOutputs, "output");
                const { values, valid } = neldec.decode(payloadBytes(msg.payload, input, config, msg), {
                    order: setting(config, msg, "order", "chl"),
                    skip: count(setting(config, msg, "skip", 0), "skip"),
                    stride: count(setting(config, msg, "stride", 3), "stride"),
                });
                const bad = valid.indexOf(0);
                if (invalid === "fail" && bad !== -1) {
                    throw fault("invalid_record", `record ${bad} is invalid`);
                }
                const keys = names(config, msg);
                const records = Array.from(values, (value, i) => ({
                    key: keys[i] || String(i), value: valid[i] ? value : null, valid: valid[i] === 1,
                })).filter((r) => r.valid || invalid === "mark");
                const invalidCount = valid.length - valid.reduce((a, b) => a + b, 0);
                node.status({ fill: invalidCount ? "yellow" : "green", shape: "dot",
                              text: `${values.length} values${invalidCount ? `, ${invalidCount} invalid` : ""}` });
                if (output === "each") {
                    const base = typeof msg.topic === "string" && msg.topic !== "" ? `${msg.topic}/` : "";
                    send([records.map((r) => ({ ...RED.util.cloneMessage(msg), topic: base + r.key,
                                                payload: r.value }))]);
                } else {
                    msg.payload = output === "array" ? records.map((r) => r.value)
                        : Object.fromEntries(records.map((r) => [r.key, r.value]));
                    send(msg);
                }
                done();
            } catch (e) {
                failed(node, e, msg, done);
            }
        });
    }
    RED.nodes.registerType("neldec-decode", NeldecDecode);

    function NeldecEncode(config) {
        RED.nodes.createNode(this, config);
        const node = this;
        node.on("input", (msg, send, done) => {
            try {
                const output = named(setting(config, msg, "output", "buffer"), encodeOutputs, "output");
                const { bytes, value, hex } = neldec.encode(msg.payload, {
                    rounding: setting(config, msg, "rounding", "nearest"),
                });
                msg.payload = output === "buffer" ? Buffer.from(bytes)
                    : output === "bytes" ? Array.from(bytes)
                    : output === "registers" ? bytesToRegisters(bytes, wordOrder(config, msg))
                    : hex;
                msg.value = value;
                node.status({ fill: "green", shape: "dot", text: hex });
                send(msg);
                done();
            } catch (e) {
                failed(node, e, msg, done);
            }
        });
    }
    RED.nodes.registerType("neldec-encode", NeldecEncode);
};
