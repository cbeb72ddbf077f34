// logos.ts: which company of the built-in brand catalogue a name or payee names, and which stored
// pictures the page shows. The catalogue is the back end's own file, copied in at build time.
import catalogue from './brands.json';

export type Brand = { key: string; name: string; match: string[] };

const brands: Brand[] = catalogue;

function wordAt(text: string, at: number): boolean {
  return at >= 0 && at < text.length && /[\p{L}\p{N}]/u.test(text[at]);
}

// The key of the brand the text names: a match text of the catalogue that begins a word of it,
// case aside ("trader joe" in "TRADER JOES 55", never "chase" in "purchase"). The longest such
// match wins, the earlier brand on a tie.
export function brandOf(text: string, from: Brand[] = brands): string | undefined {
  const lower = text.toLowerCase();
  let best: { key: string; length: number } | undefined;
  for (const brand of from) {
    for (const match of brand.match) {
      if (match === '' || (best !== undefined && match.length <= best.length)) continue;
      for (let at = lower.indexOf(match); at >= 0; at = lower.indexOf(match, at + 1)) {
        if (!wordAt(lower, at - 1)) {
          best = { key: brand.key, length: match.length };
          break;
        }
      }
    }
  }
  return best?.key;
}

// The brands of these texts, each once, in key order.
export function brandsOf(texts: string[], from: Brand[] = brands): string[] {
  const keys = new Set<string>();
  for (const text of texts) {
    const key = brandOf(text, from);
    if (key !== undefined) keys.add(key);
  }
  return [...keys].sort();
}

// A stored picture is shown only as a Base64 data address of a picture type.
export function showable(image: string): boolean {
  return /^data:image\/(png|jpeg|x-icon|gif|webp|svg\+xml);base64,[A-Za-z0-9+/]+={0,2}$/.test(image);
}
