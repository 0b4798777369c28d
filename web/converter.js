// Wires the page to the library's exports. Every fact, name and text it
// shows comes from them as JSON; this file only moves input in and places
// answers.
import { answer, names, neldec, withTexts } from './neldec.js';
import './dump.js';

// Texts longer than this are refused with a message rather than copied in.
const longestText = 16 * 1024 * 1024;

const explain = ([control, high, low]) => answer(neldec._neldec_explain(control, high, low));
const readBytes = (text) => withTexts([text], (at, size) => answer(neldec._neldec_read_bytes(at, size)));
const readByte = (text) => withTexts([text], (at, size) => neldec._neldec_read_byte(at, size));
const encode = (text, rounding) =>
  withTexts([text, rounding], (at, size, r, rs) => answer(neldec._neldec_encode(at, size, r, rs)));

const $ = (id) => document.getElementById(id);
const setText = (id, text) => { $(id).textContent = text ?? ''; };
const byteInputs = [$('byte2'), $('byte1'), $('byte0')];
const defaultBytes = [0x7D, 0x00, 0x2D];

let bytes = defaultBytes;
let shown = explain(bytes);

// The 24 bit buttons, numbered and coloured as the library names the fields.
const bitButtons = shown.view.bits.map(({ bit, field }) => {
  const button = document.createElement('button');
  button.type = 'button';
  button.dataset.bit = String(bit);
  button.className = field;
  button.setAttribute('aria-label', `bit ${bit}, ${field}`);
  const value = document.createElement('span');
  const number = document.createElement('small');
  number.textContent = String(bit);
  button.append(value, number);
  button.addEventListener('click', () => {
    const next = [...bytes];
    next[2 - (bit >> 3)] ^= 1 << (bit & 7);
    show(next);
  });
  return button;
});
for (let byte = 0; byte < 3; ++byte) {
  const group = document.createElement('div');
  group.className = 'bit-byte';
  group.append(...bitButtons.slice(8 * byte, 8 * byte + 8));
  $('bits').append(group);
}

function show(next, { from } = {}) {
  bytes = next;
  shown = explain(bytes);
  const { explanation, view } = shown;
  for (const [i, input] of byteInputs.entries()) {
    if (input !== from) {
      input.value = view.bytes[i];
    }
    input.removeAttribute('aria-invalid');
  }
  if (from !== $('bytes-text')) {
    $('bytes-text').value = view.spaced;
  }
  $('bytes-text').removeAttribute('aria-invalid');
  setText('bytes-problem', '');
  for (const [i, { on, field }] of view.bits.entries()) {
    bitButtons[i].firstChild.textContent = on ? '1' : '0';
    bitButtons[i].setAttribute('aria-pressed', String(on));
    bitButtons[i].className = field;
  }
  $('fields').tBodies[0].replaceChildren(...view.fields.map(([name, bit, held, meaning, lookedAt]) => {
    const row = document.createElement('tr');
    row.className = lookedAt ? name : `${name} not-looked-at`;
    for (const text of [name, bit, held, meaning]) {
      const cell = document.createElement('td');
      cell.textContent = text;
      row.append(cell);
    }
    return row;
  }));
  for (const id of ['mantissa', 'product', 'exact', 'error', 'shortest', 'below', 'above']) {
    setText(id === 'below' || id === 'above' ? `${id}-text` : id, view[id]);
  }
  document.querySelector('#mantissa').classList.toggle('not-looked-at', !explanation.valid);
  setText('neldec', explanation.neldec_line);
  $('below').disabled = !explanation.below;
  $('above').disabled = !explanation.above;
  const fragment = `#${explanation.encoding}`;
  if (location.hash !== fragment) {
    history.replaceState(null, '', fragment);
  }
  $('link').href = fragment;
  $('link').textContent = location.href;
}

// Three bytes in any form, from a text; false when it is none.
function takeBytes(text, from) {
  const read = readBytes(text);
  if (read.ok) {
    show(read.values, { from });
  }
  return read;
}

$('bytes-text').addEventListener('input', () => {
  const read = takeBytes($('bytes-text').value, $('bytes-text'));
  if (!read.ok) {
    $('bytes-text').setAttribute('aria-invalid', 'true');
    setText('bytes-problem', read.message);
  }
});

for (const [i, input] of byteInputs.entries()) {
  // A paste of all three bytes fills all three boxes.
  input.addEventListener('paste', (event) => {
    const text = event.clipboardData?.getData('text') ?? '';
    if (readBytes(text).ok) {
      event.preventDefault();
      takeBytes(text);
      input.select();
    }
  });
  input.addEventListener('input', () => {
    if (input.value.length > 2 && readBytes(input.value).ok) {
      takeBytes(input.value);
      return;
    }
    const byte = readByte(input.value);
    if (byte < 0) {
      input.setAttribute('aria-invalid', 'true');
      setText('bytes-problem', `Byte${2 - i} must be one or two hex digits.`);
      return;
    }
    const next = [...bytes];
    next[i] = byte;
    show(next, { from: input });
  });
}

function step(side) {
  const next = shown.explanation[side];
  if (next) {
    show(readBytes(next.encoding).values);
  }
}
$('below').addEventListener('click', () => step('below'));
$('above').addEventListener('click', () => step('above'));
for (const input of [$('bytes-text'), ...byteInputs]) {
  input.addEventListener('keydown', (event) => {
    if (event.key === 'ArrowUp' || event.key === 'ArrowDown') {
      event.preventDefault();
      step(event.key === 'ArrowUp' ? 'above' : 'below');
    }
  });
}

// The rounding modes as the library names them.
for (const { name, meaning } of names.roundings) {
  const option = document.createElement('option');
  option.value = name;
  option.textContent = name.replace('_', ' ');
  option.title = meaning;
  $('rounding').append(option);
}
const meaningOf = (name) => names.roundings.find((r) => r.name === name)?.meaning ?? '';

let pending = 0;
function encodeNow() {
  clearTimeout(pending);
  const text = $('number').value;
  const rounding = $('rounding').value;
  setText('rounding-meaning', meaningOf(rounding));
  const result = text.length > longestText
    ? { status: 'too_long', message: `longer than ${longestText} characters: the page takes numbers up to that length` }
    : encode(text, rounding);
  const state = $('number-answer');
  state.dataset.text = text.length > 64 ? `${text.slice(0, 64)}…` : text;
  state.dataset.rounding = rounding;
  if (result.status !== 'ok') {
    state.hidden = true;
    const calm = result.status === 'incomplete' || result.status === 'empty';
    $('number').toggleAttribute('aria-invalid', !calm);
    $('number-problem').className = calm ? 'hint' : 'problem';
    setText('number-problem', result.message);
    $('number-form').dataset.state = result.status;
    return;
  }
  $('number').removeAttribute('aria-invalid');
  setText('number-problem', '');
  setText('chosen', `${result.exact} (shortest ${result.shortest})`);
  setText('difference', result.difference_shown);
  setText('canonical', result.bytes);
  $('encodings').replaceChildren(...result.encodings.map((e) => {
    const item = document.createElement('li');
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = e;
    button.addEventListener('click', () => takeBytes(e));
    item.append(button);
    return item;
  }));
  state.hidden = false;
  $('number-form').dataset.state = 'ok';
  takeBytes(result.bytes);
}

// Answers as the number is typed, once the typing pauses; until then the
// last answer is hidden, since it no longer belongs to the text shown.
$('number').addEventListener('input', () => {
  clearTimeout(pending);
  $('number-answer').hidden = true;
  $('number-form').dataset.state = 'typing';
  pending = setTimeout(encodeNow, 150);
});
$('rounding').addEventListener('change', encodeNow);
$('number-form').addEventListener('submit', (event) => {
  event.preventDefault();
  encodeNow();
});

function fromFragment() {
  let text = location.hash.slice(1);
  try {
    text = decodeURIComponent(text);
  } catch {
    // Left as it is; reading it then fails with a message.
  }
  setText('link-problem', '');
  if (text === '') {
    show(defaultBytes);
    return;
  }
  const read = readBytes(text);
  if (read.ok) {
    show(read.values);
    return;
  }
  show(defaultBytes);
  const quoted = text.length > 40 ? `${text.slice(0, 40)}…` : text;
  setText('link-problem', `The link's #${quoted} is not three bytes (${read.message}); showing ${shown.view.spaced} instead.`);
}

window.addEventListener('hashchange', fromFragment);
fromFragment();
setText('rounding-meaning', meaningOf($('rounding').value));
document.body.dataset.ready = 'true';
