// ask.ts: reading an Ask answer's lines: a plan-check answer names, on each gap line, the page
// where the gap is fixed ("• Title: detail (Retirement page)").

export type AnswerLine = { text: string; href: string | null };

const gapLine = /^• .*\(([^()]+) page\)$/;

// The page's address from its name: lower case, spaces as dashes ("Plan check" is #/plan-check).
export function pageHref(page: string): string {
  return `#/${page.trim().toLowerCase().replace(/\s+/g, '-')}`;
}

// The answer's text by line; a gap line carries the link to its page.
export function answerLines(text: string): AnswerLine[] {
  return text.split('\n').map((line) => {
    const found = gapLine.exec(line);
    return { text: line, href: found ? pageHref(found[1]) : null };
  });
}
