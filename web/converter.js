// Wires the page to the library's exports; every answer comes from them.
import createNeldec from './neldec_web.js';

const neldec = await createNeldec();
const explain = neldec.cwrap('neldec_explain', 'string', ['number', 'number', 'number']);
const encode = neldec.cwrap('neldec_encode', 'string', ['string', 'number']);

const $ = (id) => document.getElementById(id);
const byteInputs = [$('byte2'), $('byte1'), $('byte0')];
const hex2 = (n) => n.toString(16).toUpperCase().padStart(2, '0');
const isByteText = (text) => /^[0-9A-Fa-f]{1,2}$/.test(text);

// The bits' fields, from bit 23 (the control byte's bit 7) down.
const fieldOfBit = (bit) => {
  if (bit >= 16) {
    return ['exponent', 'exponent', 'exponent', 'exponent', 'exponent', 'decimal_base', 'valid', 'signed_mantissa'][bit - 16];
  }
  return bit >= 8 ? 'high' : 'low';
};

let bytes = [0x7D, 0x00, 0x2D];
let neighbours = { below: null, above: null };

const bitButtons = [];
for (let byte = 0; byte < 3; ++byte) {
  const group = document.createElement('div');
  group.className = 'bit-byte';
  for (let i = 7; i >= 0; --i) {
    const bit = 8 * (2 - byte) + i;
    const button = document.createElement('button');
    button.type = 'button';
    button.className = fieldOfBit(bit);
    button.dataset.bit = String(bit);
    button.setAttribute('aria-label', `bit ${i} of Byte${2 - byte}, ${fieldOfBit(bit)}`);
    button.addEventListener('click', () => {
      bytes[byte] ^= 1 << i;
      show({ from: 'bits' });
    });
    group.append(button);
    bitButtons.push(button);
  }
  $('bits').append(group);
}

function setText(id, text) {
  $(id).textContent = text ?? '';
}

function show({ from } = {}) {
  const answer = JSON.parse(explain(bytes[0], bytes[1], bytes[2]));
  byteInputs.forEach((input, i) => {
    if (from !== input) {
      input.value = hex2(bytes[i]);
    }
    input.removeAttribute('aria-invalid');
  });
  setText('bytes-problem', '');
  for (const button of bitButtons) {
    const bit = Number(button.dataset.bit);
    const on = (bytes[2 - (bit >> 3)] >> (bit & 7)) & 1;
    button.textContent = String(on);
    button.setAttribute('aria-pressed', on ? 'true' : 'false');
  }
  const rows = $('fields').tBodies[0];
  rows.replaceChildren(...answer.fields.map((f) => {
    const row = document.createElement('tr');
    row.className = f.name;
    for (const text of [f.name, f.bits, f.meaning]) {
      const cell = document.createElement('td');
      cell.textContent = text;
      row.append(cell);
    }
    return row;
  }));
  for (const id of ['mantissa', 'product', 'exact', 'error', 'shortest']) {
    setText(id, answer.valid ? answer[id] : '—');
  }
  setText('neldec', answer.neldec);
  neighbours = { below: answer.below ?? null, above: answer.above ?? null };
  for (const side of ['below', 'above']) {
    const next = neighbours[side];
    $(side).disabled = !next;
    setText(`${side}-text`, next ? `${next.text} (${next.bytes.match(/../g).join(' ')})` : 'none');
  }
  const fragment = `#${answer.bytes}`;
  if (location.hash !== fragment) {
    history.replaceState(null, '', fragment);
  }
  $('link').href = fragment;
  $('link').textContent = location.href;
}

function bytesFrom(sixHex) {
  return [0, 2, 4].map((at) => parseInt(sixHex.slice(at, at + 2), 16));
}

byteInputs.forEach((input, i) => {
  input.addEventListener('input', () => {
    if (!isByteText(input.value)) {
      input.setAttribute('aria-invalid', 'true');
      setText('bytes-problem', `Byte${2 - i} must be one or two hex digits.`);
      return;
    }
    bytes[i] = parseInt(input.value, 16);
    show({ from: input });
  });
});

for (const side of ['below', 'above']) {
  $(side).addEventListener('click', () => {
    if (neighbours[side]) {
      bytes = bytesFrom(neighbours[side].bytes);
      show();
    }
  });
}

$('number-form').addEventListener('submit', (event) => {
  event.preventDefault();
  const text = $('number').value;
  const answer = JSON.parse(encode(text, Number($('rounding').value)));
  if (answer.status !== 'ok') {
    $('number').setAttribute('aria-invalid', 'true');
    setText('number-problem', `"${text}": ${answer.message}`);
    return;
  }
  $('number').removeAttribute('aria-invalid');
  setText('number-problem', '');
  setText('chosen', `${answer.exact} (shortest ${answer.shortest})`);
  setText('canonical', answer.bytes.match(/../g).join(' '));
  $('encodings').replaceChildren(...answer.encodings.map((e) => {
    const item = document.createElement('li');
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = e.match(/../g).join(' ');
    button.addEventListener('click', () => {
      bytes = bytesFrom(e);
      show();
    });
    item.append(button);
    return item;
  }));
  $('number-answer').hidden = false;
  bytes = bytesFrom(answer.bytes);
  show();
});

function fromFragment() {
  const match = /^#([0-9A-Fa-f]{6})$/.exec(location.hash);
  if (match) {
    bytes = bytesFrom(match[1]);
  }
  show();
}

window.addEventListener('hashchange', fromFragment);
fromFragment();
document.body.dataset.ready = 'true';
