// Wires the page to the library's exports. Every fact, name and text it
// shows comes from them as JSON; this file only moves input in and places
// answers. An answer stays on screen until the next one replaces it, and
// every line that a message may fill keeps its room, so nothing moves
// while a person types.
import { answer, names, neldec, withTexts } from './neldec.js';
import './dump.js';

// Texts longer than this are refused with a message rather than copied in.
const longestText = 16 * 1024 * 1024;
// The encodings shown before "show all".
const encodingsShown = 4;

const explain = ([control, high, low]) => answer(neldec._neldec_explain(control, high, low));
const readBytes = (text) => withTexts([text], (at, size) => answer(neldec._neldec_read_bytes(at, size)));
const readByte = (text) => withTexts([text], (at, size) => neldec._neldec_read_byte(at, size));
// The bytes with one field set to `text` (empty: as it is) plus `step`.
const setField = (name, text, step = 0) => withTexts([name, text], (at, size, t, ts) =>
  answer(neldec._neldec_field(bytes[0], bytes[1], bytes[2], at, size, t, ts, step)));
const encode = (text, rounding) =>
  withTexts([text, rounding], (at, size, r, rs) => answer(neldec._neldec_encode(at, size, r, rs)));

const $ = (id) => document.getElementById(id);
const setText = (id, text) => { $(id).textContent = text ?? ''; };
const byteInputs = [$('byte2'), $('byte1'), $('byte0')];
const defaultBytes = [0x7D, 0x00, 0x2D];

let bytes = defaultBytes;
let shown = explain(bytes);
// The answer shown no longer matches what was typed: it is greyed and
// cannot be copied.
let stale = false;
// The answer came from the number panel, so its link holds the number.
let fromNumber = false;

// A message line: a quiet hint for what is not finished, a problem for what
// is wrong, a note for what is right but worth saying; the line keeps its
// room when empty.
function say(id, text, kind = 'hint') {
  $(id).className = `message ${kind}`;
  setText(id, text);
}

const markWrong = (input, wrong) => {
  if (wrong) {
    input.setAttribute('aria-invalid', 'true');
  } else {
    input.removeAttribute('aria-invalid');
  }
};

// The 24 bit buttons, numbered and coloured as the library names the
// fields: one toolbar, one Tab stop, moved through with the arrow keys.
let bitFocus = 0;
const bitButtons = shown.view.bits.map(({ bit }, i) => {
  const button = document.createElement('button');
  button.type = 'button';
  button.dataset.bit = String(bit);
  button.tabIndex = i === 0 ? 0 : -1;
  // The name is the content: "bit 23, exponent: 1", the digit shown on top.
  const number = document.createElement('small');
  number.textContent = String(bit);
  const field = Object.assign(document.createElement('span'), { className: 'sr' });
  const value = Object.assign(document.createElement('span'), { className: 'digit' });
  button.append(Object.assign(document.createElement('span'), { className: 'sr', textContent: 'bit ' }), number, field, value);
  button.addEventListener('click', () => {
    const next = [...bytes];
    next[2 - (bit >> 3)] ^= 1 << (bit & 7);
    show(next);
  });
  button.addEventListener('focus', () => { moveBitFocus(i, false); });
  return button;
});
function moveBitFocus(i, focus = true) {
  bitFocus = Math.min(Math.max(i, 0), bitButtons.length - 1);
  for (const [k, button] of bitButtons.entries()) {
    button.tabIndex = k === bitFocus ? 0 : -1;
  }
  if (focus) {
    bitButtons[bitFocus].focus();
  }
}
$('bits').addEventListener('keydown', (event) => {
  const moves = { ArrowLeft: bitFocus - 1, ArrowRight: bitFocus + 1, Home: 0, End: bitButtons.length - 1 };
  if (event.key in moves) {
    event.preventDefault();
    moveBitFocus(moves[event.key]);
  }
});
for (let byte = 0; byte < 3; ++byte) {
  const group = document.createElement('div');
  group.className = 'bit-byte';
  group.append(...bitButtons.slice(8 * byte, 8 * byte + 8));
  $('bits').append(group);
}

// The link of what is shown: a history entry for each deliberate change,
// one for a run of typing (replaced at each key until the field is left or
// Enter pressed), and none when the entry itself is restored.
let typingEntry = false;
function setLink(fragment, { typing = false, restoring = false } = {}) {
  const number = $('number').value;
  const state = { number: number.length > linkedNumber ? '' : number, rounding: chosenRounding() };
  if (restoring || (typing && typingEntry) || location.hash === fragment) {
    history.replaceState(state, '', fragment);
  } else {
    history.pushState(state, '', fragment);
  }
  typingEntry = typing && !restoring;
  $('link').href = fragment;
  $('link').textContent = location.href;
}
document.addEventListener('focusout', () => { typingEntry = false; });
document.addEventListener('keydown', (event) => {
  if (event.key === 'Enter') {
    typingEntry = false;
  }
}, { capture: true });

// Greys the answer, and its Copy buttons, while it is for an earlier input.
function setStale(now) {
  stale = now;
  for (const id of ['converter', 'details']) {
    $(id).dataset.stale = String(stale);
  }
  for (const button of document.querySelectorAll('#converter button[data-copy]')) {
    button.disabled = stale || (button.dataset.copy === 'valid' && !shown.explanation.valid);
  }
}

function show(next, { from, link, typing = false, restoring = false, number = false } = {}) {
  bytes = next;
  shown = explain(bytes);
  fromNumber = number;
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
  say('bytes-problem', '');
  for (const [i, { on, field }] of view.bits.entries()) {
    bitButtons[i].querySelector('.digit').textContent = on ? '1' : '0';
    bitButtons[i].children[2].textContent = `, ${view.bits[i].name}: `;
    bitButtons[i].setAttribute('aria-pressed', String(on));
    bitButtons[i].className = field;
  }

  // The answer, value first.
  setText('answer-bytes', `${view.spaced}:`);
  setText('value', explanation.valid ? explanation.shortest : 'no value');
  setText('neldec', explanation.neldec_line);
  setText('digits', explanation.valid ? explanation.exact : view.exact);
  $('answer').classList.toggle('invalid', !explanation.valid);
  for (const button of document.querySelectorAll('.copy-form')) {
    button.lastChild.textContent = view.forms[Number(button.dataset.form)];
  }
  setStale(false);
  for (const id of ['copied', 'bits-copied']) {
    setText(id, '');
  }
  // The fields as numbers, and the bits as text.
  for (const input of fieldInputs) {
    if (input !== from) {
      input.value = heldField(input.dataset.field);
    }
    input.removeAttribute('aria-invalid');
  }
  for (const button of fieldSteps) {
    button.disabled = !setField(button.dataset.field, '', Number(button.dataset.step)).ok;
  }
  say('field-problem', '');
  setText('bits-text', view.binary);
  setText('float-hex', explanation.valid ? view.float_hex : 'none: the value is invalid');
  setText('float-binary', explanation.valid ? view.float_binary : 'none');
  setText('below-text', view.below);
  setText('above-text', view.above);
  $('below').disabled = !explanation.below;
  $('above').disabled = !explanation.above;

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
  for (const id of ['mantissa', 'product', 'exact', 'error', 'shortest']) {
    setText(id, view[id]);
  }
  $('mantissa').classList.toggle('not-looked-at', !explanation.valid);
  setLink(link ?? `#${explanation.encoding}`, { typing, restoring });
}

// The sign, base, exponent and mantissa, typed as numbers or stepped by 1.
const heldField = (name) => {
  const { explanation } = shown;
  return String({ sign: explanation.fields[0].bits, base: explanation.base, exponent: explanation.exponent,
    mantissa: explanation.mantissa }[name]);
};
const fieldInputs = [...document.querySelectorAll('#field-edit input')];
const fieldSteps = [...document.querySelectorAll('#field-edit button')];
for (const button of fieldSteps) {
  button.addEventListener('click', () => {
    const set = setField(button.dataset.field, '', Number(button.dataset.step));
    if (set.ok) {
      show(set.values);
    }
    // At the end of its range a button turns off; the focus stays with it.
    if (button.disabled) {
      button.parentElement.querySelector('input').focus();
    }
  });
}
for (const input of fieldInputs) {
  input.addEventListener('input', () => {
    const set = setField(input.dataset.field, input.value);
    if (set.ok) {
      show(set.values, { from: input, typing: true });
      return;
    }
    const calm = set.status === 'incomplete' || set.status === 'empty';
    markWrong(input, !calm);
    say('field-problem', set.message, calm ? 'hint' : 'problem');
    setStale(true);
  });
  input.addEventListener('keydown', (event) => {
    if (event.key === 'ArrowUp' || event.key === 'ArrowDown') {
      event.preventDefault();
      const set = setField(input.dataset.field, '', event.key === 'ArrowUp' ? 1 : -1);
      if (set.ok) {
        show(set.values, { typing: true });
      }
    }
  });
  // Leaving the box puts back what the bytes hold.
  input.addEventListener('blur', () => {
    if (input.value !== heldField(input.dataset.field)) {
      show(bytes, { restoring: true });
    }
  });
}

// Three bytes in any form, from a text; what the library read of it.
function takeBytes(text, options = {}) {
  const read = readBytes(text);
  if (read.ok) {
    show(read.values, options);
  }
  return read;
}

$('bytes-text').addEventListener('input', () => {
  const input = $('bytes-text');
  const read = takeBytes(input.value, { from: input, typing: true });
  if (!read.ok) {
    // The last answer stays, greyed; an unfinished text only gets a hint.
    const unfinished = read.status === 'incomplete';
    markWrong(input, !unfinished);
    say('bytes-problem', read.message, unfinished ? 'hint' : 'problem');
    setStale(true);
  }
});

// The byte boxes behave as hex fields: focus selects what they hold, so
// that typing replaces it; two digits make a byte and move on to the next
// box; one digit is taken once the box is left or Enter is pressed.
for (const [i, input] of byteInputs.entries()) {
  const name = `Byte${2 - i}`;
  let focusing = false;
  input.addEventListener('pointerdown', () => { focusing = document.activeElement !== input; });
  input.addEventListener('mouseup', (event) => {
    if (focusing) {
      event.preventDefault();
    }
    focusing = false;
  });
  input.addEventListener('focus', () => input.select());
  const take = (byte, typing = true) => {
    const next = [...bytes];
    next[i] = byte;
    show(next, { from: input, typing });
  };
  // A paste of all three bytes fills all three boxes; one byte, with blanks
  // or a line end around it, fills this one.
  input.addEventListener('paste', (event) => {
    const text = event.clipboardData?.getData('text') ?? '';
    if (readBytes(text).ok) {
      event.preventDefault();
      takeBytes(text);
      input.select();
      return;
    }
    const byte = readByte(text.trim());
    if (byte >= 0) {
      event.preventDefault();
      take(byte, false);
      input.value = shown.view.bytes[i];
      input.select();
    }
  });
  input.addEventListener('input', (event) => {
    const text = input.value;
    if (text.length > 2 && readBytes(text).ok) {
      takeBytes(text, { typing: true });
      return;
    }
    const byte = readByte(text);
    if (text !== '' && byte < 0) {
      input.setAttribute('aria-invalid', 'true');
      say('bytes-problem', `${name} takes one or two hex digits, 0-9 and A-F.`, 'problem');
      setStale(true);
      return;
    }
    input.removeAttribute('aria-invalid');
    if (text.length < 2) {
      say('bytes-problem', text === ''
        ? `${name}: type two hex digits.`
        : `${name}: one more hex digit, or leave the box to take this one alone.`);
      setStale(true);
      return;
    }
    take(byte);
    if (event.inputType?.startsWith('insert') && input.selectionStart === 2) {
      if (i < 2) {
        byteInputs[i + 1].focus();
      } else {
        input.select();
      }
    }
  });
  // In a full box a digit types over the one after the caret.
  input.addEventListener('beforeinput', (event) => {
    const { selectionStart: at, selectionEnd: end, value } = input;
    if (event.inputType === 'insertText' && event.data?.length === 1 && at === end && value.length === 2 && at < 2) {
      event.preventDefault();
      input.value = value.slice(0, at) + event.data + value.slice(at + 1);
      input.setSelectionRange(at + 1, at + 1);
      input.dispatchEvent(new InputEvent('input', { inputType: 'insertText', data: event.data }));
    }
  });
  // Leaving a box takes one digit as a byte, and puts back what an empty or
  // wrong box held.
  const settle = () => {
    const byte = readByte(input.value);
    if (input.value.length === 1 && byte >= 0) {
      take(byte);
      input.value = shown.view.bytes[i];
    } else if (input.value !== shown.view.bytes[i]) {
      input.value = shown.view.bytes[i];
      input.removeAttribute('aria-invalid');
      say('bytes-problem', '');
      setStale(false);
    }
  };
  input.addEventListener('blur', settle);
  input.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      settle();
      input.select();
    } else if (event.shiftKey && (event.key === 'ArrowUp' || event.key === 'ArrowDown')) {
      // Shift and an arrow: this byte up or down by one, round the 256.
      event.preventDefault();
      take((bytes[i] + (event.key === 'ArrowUp' ? 1 : 255)) % 256);
      input.value = shown.view.bytes[i];
      input.select();
    }
  });
}

function step(side, typing = false) {
  const next = shown.explanation[side];
  if (next) {
    show(readBytes(next.encoding).values, { typing });
  }
}
$('below').addEventListener('click', () => step('below'));
$('above').addEventListener('click', () => step('above'));
for (const input of [$('bytes-text'), ...byteInputs]) {
  input.addEventListener('keydown', (event) => {
    if (!event.shiftKey && (event.key === 'ArrowUp' || event.key === 'ArrowDown')) {
      event.preventDefault();
      step(event.key === 'ArrowUp' ? 'above' : 'below', true);
      if (input !== $('bytes-text')) {
        input.select();
      }
    }
  });
}

// Without the clipboard interface (an insecure origin), the old way, which
// says whether it worked.
function copyTheOldWay(text) {
  const area = Object.assign(document.createElement('textarea'), { value: text, readOnly: true, tabIndex: -1 });
  area.className = 'sr';
  document.body.append(area);
  area.select();
  let done = false;
  try {
    done = document.execCommand('copy');
  } catch {
    done = false;
  }
  area.remove();
  return done;
}
// Copying: what the library wrote, as it wrote it. What happened is said in
// the live region `where`, and the focus stays on the button.
async function copy(button, text, what, where = 'copied') {
  let done = true;
  try {
    await navigator.clipboard.writeText(text);
  } catch {
    done = copyTheOldWay(text);
  }
  button.focus({ preventScroll: true });
  $(where).classList.toggle('problem', !done);
  setText(where, done ? `Copied ${what}.` : `Could not copy ${what}: the browser refused the clipboard. Select it and copy it by hand.`);
}
for (const button of document.querySelectorAll('.copy-form')) {
  button.addEventListener('click', () => {
    const form = shown.view.forms[Number(button.dataset.form)];
    copy(button, form, form);
  });
}
$('copy-value').addEventListener('click', () => copy($('copy-value'), shown.explanation.shortest, 'the value'));
$('copy-digits').addEventListener('click', () => copy($('copy-digits'), shown.explanation.exact, 'every digit'));
$('copy-link').addEventListener('click', () => copy($('copy-link'), location.href, 'the link'));
for (const [id, text, what] of [['copy-bits', () => shown.view.binary, 'the 24 bits'],
  ['copy-float-hex', () => shown.view.float_hex, 'the IEEE-754 single'],
  ['copy-float-binary', () => shown.view.float_binary, 'its 32 bits']]) {
  $(id).addEventListener('click', () => copy($(id), text(), what, 'bits-copied'));
}

// A record picked in the dump panel.
document.addEventListener('neldec-record', (event) => { takeBytes(event.detail.bytes); });

// The rounding modes as the library names them, side by side: each with
// its bytes, its value and a Copy button; the one chosen is answered in full
// below and goes to the converter.
const spoken = (name) => name.replace('_', ' ');
const roundingRows = Object.fromEntries(names.roundings.map(({ name, meaning }, i) => {
  const row = document.createElement('tr');
  row.dataset.rounding = name;
  const head = document.createElement('th');
  head.scope = 'row';
  const label = document.createElement('label');
  label.title = meaning;
  const radio = Object.assign(document.createElement('input'), { type: 'radio', name: 'rounding', value: name, checked: i === 0 });
  radio.addEventListener('change', () => encodeNow());
  label.append(radio, ` ${spoken(name)}`);
  head.append(label);
  const [bytesCell, copyCell, valueCell] = ['bytes', 'copy', 'value'].map((what) =>
    Object.assign(document.createElement('td'), { className: `rounding-${what}` }));
  const button = Object.assign(document.createElement('button'), { type: 'button', disabled: true });
  button.append('Copy', Object.assign(document.createElement('span'), { className: 'sr', textContent: ` the bytes under ${spoken(name)}` }));
  button.addEventListener('click', () => copy(button, bytesCell.textContent, `${bytesCell.textContent} (${spoken(name)})`, 'number-copied'));
  copyCell.append(button);
  row.append(head, bytesCell, copyCell, valueCell);
  $('roundings').tBodies[0].append(row);
  return [name, { bytes: bytesCell, value: valueCell, button }];
}));
const chosenRounding = () => document.querySelector('input[name="rounding"]:checked').value;
function chooseRounding(name) {
  for (const radio of document.querySelectorAll('input[name="rounding"]')) {
    radio.checked = radio.value === name;
  }
}
const meaningOf = (name) => names.roundings.find((r) => r.name === name)?.meaning ?? '';
// A number longer than this is left out of the link, which then holds the bytes.
const linkedNumber = 256;
const numberLink = (text, rounding) => (text.length > linkedNumber ? undefined
  : `#${new URLSearchParams({ number: text, rounding })}`);

// The encodings, the first few of them until "show all" is pressed.
let encodingsAll = false;
let encodingsList = [];
function showEncodings() {
  const list = encodingsAll ? encodingsList : encodingsList.slice(0, encodingsShown);
  const items = list.map((e) => {
    const button = document.createElement('button');
    button.type = 'button';
    button.innerHTML = '<span class="sr">Show </span>';
    button.append(e);
    button.addEventListener('click', () => takeBytes(e));
    return button;
  });
  if (encodingsList.length > encodingsShown) {
    const more = document.createElement('button');
    more.type = 'button';
    more.id = 'encodings-all';
    more.className = 'more';
    more.setAttribute('aria-expanded', String(encodingsAll));
    more.textContent = encodingsAll ? 'show the first few' : `show all ${encodingsList.length}`;
    more.addEventListener('click', () => {
      encodingsAll = !encodingsAll;
      showEncodings();
      $('encodings-all').focus();
    });
    items.push(more);
  }
  $('encodings').replaceChildren(...items.map((button) => {
    const item = document.createElement('li');
    item.append(button);
    return item;
  }));
}

const quote = (text) => `“${text.length > 64 ? `${text.slice(0, 64)}…` : text}”`;

// Answers the number as it is typed, at every key, under every rounding.
// What is not finished, or not a number, keeps the last answers, greyed, and
// says so. `feed` sends the chosen answer to the converter.
function encodeNow({ typing = false, restoring = false, feed = true } = {}) {
  const text = $('number').value;
  const rounding = chosenRounding();
  setText('rounding-meaning', meaningOf(rounding));
  setText('number-copied', '');
  const results = Object.fromEntries(names.roundings.map(({ name }) => [name, text.length > longestText
    ? { status: 'too_long', message: `longer than ${longestText} characters: the page takes numbers up to that length` }
    : encode(text, name)]));
  const result = results[rounding];
  // Out of range under one rounding, the number may still have an answer
  // under another; any other failure is the text's.
  const numberFails = result.status !== 'ok' && result.status !== 'out_of_range';
  $('roundings').dataset.stale = String(numberFails);
  for (const [name, row] of Object.entries(roundingRows)) {
    const under = results[name];
    if (!numberFails) {
      row.bytes.textContent = under.status === 'ok' ? under.bytes : 'none';
      row.value.textContent = under.status === 'ok' ? under.shortest : 'out of range';
    }
    row.button.disabled = numberFails || under.status !== 'ok';
  }
  const state = $('number-answer');
  const form = $('number-form');
  if (result.status !== 'ok') {
    const calm = result.status === 'incomplete' || result.status === 'empty';
    markWrong($('number'), !calm);
    say('number-problem', result.message, calm ? 'hint' : 'problem');
    state.dataset.stale = String(state.dataset.text !== undefined);
    form.dataset.state = result.status;
    if (fromNumber) {
      setStale(true);
    }
    return false;
  }
  $('number').removeAttribute('aria-invalid');
  if (result.nonzero_as_zero) {
    say('number-problem', `not zero, but encodes as 0 under rounding ${rounding.replace('_', ' ')}`, 'note');
  } else {
    say('number-problem', '');
  }
  Object.assign(state.dataset, { text, rounding, stale: 'false' });
  setText('number-for', `${quote(text)}, rounding ${spoken(rounding)}`);
  setText('chosen', result.shortest);
  setText('difference', result.difference_shown);
  setText('canonical', result.bytes);
  encodingsList = result.encodings;
  encodingsAll = false;
  showEncodings();
  form.dataset.state = 'ok';
  if (feed) {
    takeBytes(result.bytes, { link: numberLink(text, rounding), typing, restoring, number: true });
  }
  return true;
}
$('number').addEventListener('input', () => encodeNow({ typing: true }));
$('number-form').addEventListener('submit', (event) => {
  event.preventDefault();
  encodeNow();
});

// A link that holds no three bytes says so until the next thing done.
function linkProblem(text) {
  setText('link-problem', text);
  $('link-problem').hidden = text === '';
}
const movingOnly = new Set(['Tab', 'Shift', 'Control', 'Alt', 'Meta']);
for (const type of ['input', 'click', 'change', 'keydown']) {
  document.addEventListener(type, (event) => {
    if (!$('link-problem').hidden && !movingOnly.has(event.key)) {
      linkProblem('');
    }
  }, { capture: true });
}

// What the link holds: the bytes, or a number and its rounding; and the
// fields as the history entry left them.
function fromFragment(entry = history.state) {
  const restoring = { restoring: true };
  const linked = new URLSearchParams(location.hash.slice(1));
  if (entry) {
    $('number').value = entry.number ?? '';
    chooseRounding(names.roundings.some((r) => r.name === entry.rounding) ? entry.rounding : names.roundings[0].name);
  }
  linkProblem('');
  if (linked.has('number') && names.roundings.some((r) => r.name === linked.get('rounding'))) {
    $('number').value = linked.get('number');
    chooseRounding(linked.get('rounding'));
    if (encodeNow(restoring)) {
      return;
    }
    show(defaultBytes, restoring);
    linkProblem(`The link's number ${quote(linked.get('number'))} has no answer under rounding ${spoken(linked.get('rounding'))}`
      + ` (${$('number-problem').textContent}); showing ${shown.view.spaced} instead.`);
    return;
  }
  encodeNow({ feed: false });
  let text = location.hash.slice(1);
  try {
    text = decodeURIComponent(text);
  } catch {
    // Left as it is; reading it then fails with a message.
  }
  if (text === '') {
    show(defaultBytes, restoring);
    return;
  }
  const read = readBytes(text);
  if (read.ok) {
    show(read.values, restoring);
    return;
  }
  show(defaultBytes, restoring);
  const quoted = text.length > 40 ? `${text.slice(0, 40)}…` : text;
  linkProblem(`The link's #${quoted} is not three bytes (${read.message}); showing ${shown.view.spaced} instead.`);
}

window.addEventListener('popstate', (event) => fromFragment(event.state));
window.addEventListener('hashchange', () => fromFragment());
fromFragment();
document.body.dataset.ready = 'true';
