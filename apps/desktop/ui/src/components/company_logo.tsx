// company_logo.tsx: the small picture of the company a name or payee names, once company logos
// are on: the stored pictures first, then the missing ones fetched in one request per screen.
// Fetching is quiet: a picture that can't be had is simply not shown.
import { useEffect, useMemo, useState } from 'preact/hooks';

import * as banks from '../api/banks/banks';
import { brandOf, brandsOf, showable } from '../lib/banks/logos';
import { useNewest } from './common';

type Pictures = ReadonlyMap<string, string>;

// The pictures of the brands these texts name, by brand key; empty while logos are off.
export function useCompanyLogos(texts: string[]): Pictures {
  const [pictures, setPictures] = useState<Pictures>(new Map());
  const named = texts.join('\n');
  const keys = useMemo(() => brandsOf(texts), [named]);
  const wanted = keys.join('\n');
  const slot = useNewest();
  useEffect(() => {
    if (keys.length === 0) {
      slot.drop();
      return;
    }
    const have = new Map<string, string>();
    const keep = (found: banks.CompanyLogo[]) => {
      for (const logo of found) if (showable(logo.image)) have.set(logo.key, logo.image);
      setPictures(new Map(have));
    };
    void (async () => {
      try {
        if (!(await slot.ask(banks.companyLogosOn()))) return;
        keep(await slot.ask(banks.companyLogoImages()));
        const missing = keys.filter((key) => !have.has(key));
        if (missing.length > 0) keep(await slot.ask(banks.downloadCompanyLogos(missing)));
      } catch {
        // No picture then.
      }
    })();
  }, [wanted]);
  return pictures;
}

export function CompanyLogo({ text, pictures }: { text: string; pictures: Pictures }) {
  const key = brandOf(text);
  const image = key === undefined ? undefined : pictures.get(key);
  if (image === undefined) return null;
  return <img class="company-logo" src={image} alt="" width={16} height={16} />;
}
