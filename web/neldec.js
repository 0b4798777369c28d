// The library's module, and the one way texts go into it and answers come
// out: every text is copied into the module's heap as (pointer, size) and
// freed after the call, so that a text of any length fits and none touches
// the module's stack; every answer is a JSON text.
import createNeldec from './neldec_web.js';

export const neldec = await createNeldec();

export function withTexts(texts, call) {
  const held = [];
  try {
    for (const text of texts) {
      const size = neldec.lengthBytesUTF8(text);
      const at = neldec._malloc(size + 1);
      if (at === 0) {
        throw new RangeError('the text does not fit in the page\'s memory');
      }
      held.push(at, size);
      neldec.stringToUTF8(text, at, size + 1);
    }
    return call(...held);
  } finally {
    for (let i = 0; i < held.length; i += 2) {
      neldec._free(held[i]);
    }
  }
}

export const answer = (at) => JSON.parse(neldec.UTF8ToString(at));
export const names = answer(neldec._neldec_names());
