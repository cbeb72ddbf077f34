// money.ts: amounts are whole cents. They are shown in the program's one form ("-$1,234.56") and
// read back from what a person types, all in integer arithmetic: a float never holds money.

export type Cents = number;

function toBig(cents: Cents | bigint): bigint {
  if (typeof cents === 'bigint') return cents;
  // Cents come from JSON integers; anything else is a fault upstream, shown rather than rounded.
  if (!Number.isSafeInteger(cents)) throw new RangeError(`not a whole number of cents: ${cents}`);
  return BigInt(cents);
}

function grouped(digits: string): string {
  let out = '';
  for (let i = 0; i < digits.length; i++) {
    if (i > 0 && (digits.length - i) % 3 === 0) out += ',';
    out += digits[i];
  }
  return out;
}

// "-$1,234.56": a minus sign when below zero, "$", dollars grouped by threes, two decimals.
export function formatCents(cents: Cents | bigint): string {
  const value = toBig(cents);
  const magnitude = value < 0n ? -value : value;
  const dollars = (magnitude / 100n).toString();
  const rest = (magnitude % 100n).toString().padStart(2, '0');
  return `${value < 0n ? '-' : ''}$${grouped(dollars)}.${rest}`;
}

export type Read<T> = { ok: true; value: T } | { ok: false; error: string };

const amountHint = 'Enter an amount like 12.34.';

// Reads a typed amount into cents: an optional sign, an optional "$", thousands commas and at most
// two decimals ("12", "-12.5", "$1,234.56", "(5.00)"). Extra decimals are refused, never rounded.
export function parseAmount(text: string): Read<Cents> {
  let rest = text.trim();
  if (rest === '') return { ok: false, error: amountHint };
  let negative = false;
  if (rest.startsWith('(') && rest.endsWith(')')) {
    negative = true;
    rest = rest.slice(1, -1).trim();
  }
  if (rest.startsWith('-')) {
    negative = !negative;
    rest = rest.slice(1);
  } else if (rest.startsWith('+')) {
    rest = rest.slice(1);
  }
  if (rest.startsWith('$')) rest = rest.slice(1).trim();
  if (rest.startsWith('-')) {
    negative = !negative;
    rest = rest.slice(1);
  }
  rest = rest.replaceAll(',', '');
  const match = /^(\d*)(?:\.(\d{0,2}))?$/.exec(rest);
  if (!match || (match[1] === '' && (match[2] ?? '') === '')) return { ok: false, error: amountHint };
  const whole = BigInt(match[1] === '' ? '0' : match[1]);
  const fraction = BigInt((match[2] ?? '').padEnd(2, '0'));
  const cents = whole * 100n + fraction;
  if (cents > BigInt(Number.MAX_SAFE_INTEGER)) return { ok: false, error: 'That amount is too large.' };
  const value = Number(cents);
  return { ok: true, value: negative && value !== 0 ? -value : value };
}

// Cents as a plain amount for an input field: "1234.56", "-0.05".
export function centsForInput(cents: Cents): string {
  const value = toBig(cents);
  const magnitude = value < 0n ? -value : value;
  return `${value < 0n ? '-' : ''}${magnitude / 100n}.${(magnitude % 100n).toString().padStart(2, '0')}`;
}

// Reads a percentage ("60", "33.33", "12.5%") into basis points: 10000 is the whole.
export function parsePercent(text: string): Read<number> {
  const match = /^(\d+)(?:\.(\d{1,2}))?\s*%?$/.exec(text.trim());
  if (!match) return { ok: false, error: 'Enter a share like 50 or 33.33.' };
  const points = Number(match[1]) * 100 + Number((match[2] ?? '').padEnd(2, '0'));
  if (!Number.isSafeInteger(points)) return { ok: false, error: 'Enter a share like 50 or 33.33.' };
  return { ok: true, value: points };
}

// Basis points as the shortest percentage: 6000 is "60", 3333 "33.33", 1250 "12.5".
export function formatPercent(basisPoints: number): string {
  const magnitude = Math.abs(basisPoints);
  const whole = Math.trunc(magnitude / 100);
  const fraction = (magnitude % 100).toString().padStart(2, '0').replace(/0+$/, '');
  return `${basisPoints < 0 ? '-' : ''}${whole}${fraction === '' ? '' : `.${fraction}`}`;
}
