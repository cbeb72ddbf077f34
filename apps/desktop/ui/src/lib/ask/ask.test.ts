import { describe, expect, it } from 'vitest';

import { answerLines, pageHref } from './ask';

describe('answer lines', () => {
  it('links each gap line to the page it names and leaves other lines plain', () => {
    expect(answerLines('Two things to fix.\n• Spending: Enter it. (Retirement page)\n• Will: Add one (soon). (Estate documents page)')).toEqual([
      { text: 'Two things to fix.', href: null },
      { text: '• Spending: Enter it. (Retirement page)', href: '#/retirement' },
      { text: '• Will: Add one (soon). (Estate documents page)', href: '#/estate-documents' },
    ]);
    expect(answerLines('Last month you spent $5.00 (Dining page)')).toEqual([{ text: 'Last month you spent $5.00 (Dining page)', href: null }]);
  });
  it('makes addresses from page names', () => {
    expect(pageHref(' Plan  check ')).toBe('#/plan-check');
    expect(pageHref('Documents')).toBe('#/documents');
  });
});
