// The calls of the neldec package. Every one is synchronous but
// decodeStream; each throws a NeldecError (a TypeError or a RangeError with
// a code) for bad input.

/** Where the control (c), high (h) and low (l) bytes lie in a record. */
export type ByteOrder = "chl" | "clh" | "hlc" | "lhc" | "hcl" | "lch";
export type Rounding = "nearest" | "down" | "up" | "toward-zero" | "toward_zero";
export type TextFormat = "fixed" | "shortest" | "exact";

/** Bytes: a Uint8Array (a Buffer too), any other view of bytes, an ArrayBuffer, or an array of numbers 0 to 255. */
export type Bytes = ArrayBufferView | ArrayBuffer | readonly number[];

/** A whole number of bytes or records; a bigint too. */
export type Whole = number | bigint;

/** Where the records lie, as nelfp decode's --order, --skip, --stride and --count say. */
export interface Layout {
    order?: ByteOrder;
    skip?: Whole;
    stride?: Whole;
    /** The most records taken; every record when left out. */
    count?: Whole;
}

export interface Records {
    /** Each record's value, NaN where the record is invalid. */
    values: Float32Array;
    /** 1 where the record is valid, else 0. */
    valid: Uint8Array;
}

export interface Encoded {
    /** The canonical encoding: control, high, low. */
    bytes: Uint8Array;
    /** The value the bytes decode to. */
    value: number;
    /** The bytes as "7D002D". */
    hex: string;
}

export interface Field {
    name: "signed_mantissa" | "valid" | "decimal_base" | "exponent";
    high_bit: number;
    low_bit: number;
    bits: string;
    meaning: string;
    looked_at: boolean;
}

export interface Neighbour {
    value: number;
    encoding: string;
    shortest: string;
}

/** The object nelfp explain --json writes: the members past "exponent" are null for an invalid value. */
export interface Explanation {
    encoding: string;
    valid: boolean;
    fields: Field[];
    mantissa_word: string;
    mantissa: number;
    base: 2 | 10;
    exponent: number;
    value: number | null;
    exact_product: string | null;
    exact: string | null;
    shortest: string | null;
    fixed: string | null;
    rounding_error: string | null;
    is_exact: boolean | null;
    relative_error: number | null;
    below: Neighbour | null;
    above: Neighbour | null;
    neldec_line: string;
}

export interface StreamOptions extends Layout {
    /** Packed records (the default), a hex dump, or lines of three hex bytes. */
    input?: "binary" | "hex" | "text";
    /** The radix of a dump's offsets, where the dump does not settle it. */
    offsets?: "o" | "d" | "x";
}

export interface Block extends Records {
    /** The first record's offset: the next are a stride apart (for text, the offset of its line). */
    offset: number;
}

/** The chunks of a web ReadableStream, as decodeStream reads them. */
export interface ReadableStreamLike {
    getReader(): {
        read(): Promise<{ done: boolean; value?: unknown }>;
        cancel(reason?: unknown): Promise<void>;
        releaseLock(): void;
    };
}

export type FaultCode =
    | "not_a_number"
    | "out_of_range"
    | "partial_record"
    | "short_of_skip"
    | "malformed_dump"
    | "malformed_record"
    | "line_too_long"
    | "too_long"
    | "invalid_option"
    | "not_bytes"
    | "not_a_stream";

export interface NeldecError extends Error {
    name: "TypeError" | "RangeError";
    code: FaultCode;
    /** The line of the input where it shows, for input read by lines. */
    line?: number;
}

/** The names each choice takes, as the library lists them. */
export const names: {
    readonly roundings: readonly string[];
    readonly formats: readonly string[];
    readonly orders: readonly string[];
    /** What a stream of records does with an invalid one, as nelfp decode --invalid names it. */
    readonly invalid: readonly string[];
};

/** The block decoder's kernel in this module: "wasm_simd", or "portable" in a build without SIMD. */
export const kernel: "wasm_simd" | "portable";

export function decode(bytes: Bytes, layout?: Layout): Records;
export function encode(number: number | string | bigint, options?: { rounding?: Rounding }): Encoded;
export function explain(bytes: Bytes | string): Explanation;
export function text(value: number, format?: TextFormat): string;
export function readHex(text: string): Uint8Array;
export function decodeStream(
    readable: AsyncIterable<Uint8Array | string> | ReadableStreamLike,
    options?: StreamOptions,
): AsyncGenerator<Block, void, undefined>;
