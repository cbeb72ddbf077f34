// Browser test of the Documents screen: a text PDF bill added by picking it lands under Bills
// with its amount due and is a duplicate the second time; a PDF of three bills comes back as
// three parts; a scanned receipt (a picture-only PDF made here) written into the Inbox is
// recognised, filed under Receipts and linked to the card line of its day and amount; the vault
// is searched, a document exported and deleted. The tests run in order on one set of books.
//
// MARLOW_BINARY names the program (CTest sets it).
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, utimesSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { addDocument, openScreen, pdfOf, stream, textPdf } from './program.mjs';

let screen;
let page;
let problems;

before(async () => {
  screen = await openScreen('marlow-documents-', 'Documents');
  ({ page, problems } = screen);
});

after(() => screen?.close());

// Waits until the locator matches exactly `n` elements.
async function count(locator, n) {
  const until = Date.now() + 30_000;
  while ((await locator.count()) !== n) {
    if (Date.now() > until) throw new Error(`timed out waiting for ${n} of ${locator}`);
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
}

// A page holding only a JPEG picture, as a scanner makes it.
function scannedPdf(jpeg, width, height) {
  const content = Buffer.from(`q 612 0 0 792 0 0 cm /Im1 Do Q\n`, 'latin1');
  return pdfOf([
    '<< /Type /Catalog /Pages 2 0 R >>',
    '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
    '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Im1 5 0 R >> >> /Contents 4 0 R >>',
    stream('', content),
    stream(`/Type /XObject /Subtype /Image /Width ${width} /Height ${height} /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode`, jpeg),
  ]);
}

// The lines drawn large and black on white by the browser, as JPEG bytes.
async function pictureOf(lines, width, height) {
  const data = await page.evaluate(
    ({ lines, width, height }) => {
      const canvas = document.createElement('canvas');
      canvas.width = width;
      canvas.height = height;
      const g = canvas.getContext('2d');
      g.fillStyle = '#fff';
      g.fillRect(0, 0, width, height);
      g.fillStyle = '#000';
      g.font = '48px sans-serif';
      lines.forEach((line, n) => g.fillText(line, 100, 160 + n * 80));
      return canvas.toDataURL('image/jpeg', 0.95).split(',')[1];
    },
    { lines, width, height },
  );
  return Buffer.from(data, 'base64');
}

const addFile = (name, buffer, mimeType) => addDocument(page, name, buffer, mimeType);

const bill = ['City Power', 'Amount due 42.50', 'Due date 03/01/2026', 'Statement date 02/15/2026'];

test('a text PDF bill lands under Bills with its amount due; the same file again is a duplicate', async () => {
  const filed = await addFile('power.pdf', textPdf([bill]));
  assert.equal(await filed.count(), 1);
  assert.equal(await filed.locator('.kind').textContent(), 'Bill');
  assert.match(await filed.textContent(), /Filed as Bills\/City Power\/2026\/2026-02-15 City Power bill\.pdf/);
  const row = page.locator('table.vault tbody tr', { hasText: 'City Power' });
  await row.waitFor();
  assert.match(await row.locator('.fields').textContent(), /Amount due \$42\.50/);

  const again = await addFile('power-again.pdf', textPdf([bill]));
  assert.equal(await again.getAttribute('class'), 'filed-doc duplicate');
  assert.match(await again.textContent(), /Already filed/);
  assert.equal(await page.locator('table.vault tbody tr').count(), 1);
  assert.deepEqual(problems, []);
});

test('a PDF of three bills comes back as three parts with their pages', async () => {
  const one = (name, due) => [name, `Amount due ${due}`, 'Due date 03/01/2026', 'Page 1 of 1'];
  const filed = await addFile('stack.pdf', textPdf([one('Puget Sound Energy', '10.00'), one('Comcast', '20.00'), one('Geico', '30.00')]));
  await count(filed, 3);
  for (let n = 0; n < 3; n++) assert.match(await filed.nth(n).textContent(), new RegExp(`page ${n + 1} of 3`));
});

test('a scanned receipt in the Inbox is recognised, filed under Receipts and linked to its card line', async () => {
  const ofx =
    'OFXHEADER:100\nDATA:OFXSGML\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS>\n' +
    '<BANKACCTFROM><ACCTID>000123456789<ACCTTYPE>CHECKING</BANKACCTFROM>\n<BANKTRANLIST>\n' +
    '<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20260310<TRNAMT>-10.80<NAME>CORNER DELI\n' +
    '</BANKTRANLIST>\n</STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n';
  const imported = await addFile('card.ofx', Buffer.from(ofx), 'application/x-ofx');
  assert.match(await imported.textContent(), /1 line added/);

  const jpeg = await pictureOf(['CORNER DELI', '03/10/2026', 'Subtotal 10.00', 'Tax 0.80', 'Total 10.80'], 1275, 1650);
  const library = await page.locator('.library-path').textContent();
  const inbox = path.join(library, 'Inbox');
  mkdirSync(inbox, { recursive: true });
  const dropped = path.join(inbox, 'scan.pdf');
  writeFileSync(dropped, scannedPdf(jpeg, 1275, 1650));
  const settled = new Date(Date.now() - 60_000);
  utimesSync(dropped, settled, settled);
  await page.locator('button', { hasText: 'File the Inbox now' }).click();
  const report = page.locator('.inbox-report');
  await report.waitFor();
  assert.match(await report.textContent(), /Filed as Receipts\/2026\/2026-03-10 Corner Deli receipt\.pdf/);
  assert.equal(existsSync(dropped), false);
  const receipt = page.locator('.receipt[data-status="linked"]');
  await receipt.waitFor();
  assert.match(await receipt.textContent(), /2026-03-10 CORNER DELI/);
  const log = page.locator('table.filing-log tbody tr', { hasText: 'scan.pdf' });
  assert.equal(await log.locator('.source').textContent(), 'Inbox');
});

test('the vault is searched, a document exported and deleted', async () => {
  await page.locator('input[name="vaultSearch"]').fill('comcast');
  await count(page.locator('table.vault tbody tr'), 1);
  const row = page.locator('table.vault tbody tr');
  await row.locator('button', { hasText: 'Export' }).click();
  const status = page.locator('section[aria-label="Vault"] .status');
  await status.waitFor();
  const written = (await status.textContent()).replace(/^Saved as /, '');
  assert.match(written, /Exports\/vault-\d+-2026-03-01 Xfinity Internet bill\.pdf$/);
  assert.ok(existsSync(written));
  await row.locator('button', { hasText: 'Delete' }).click();
  await page.locator('section[aria-label="Vault"] .quiet', { hasText: 'No documents.' }).waitFor();
  await page.locator('input[name="vaultSearch"]').fill('');
  await count(page.locator('table.vault tbody tr'), 4);
  assert.deepEqual(problems, []);
});

test('a watched folder holding an OFX file imports its lines, and the log names the folder', async () => {
  const folder = path.join(screen.home, 'Bank downloads');
  mkdirSync(folder, { recursive: true });
  const ofx =
    'OFXHEADER:100\nDATA:OFXSGML\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS>\n' +
    '<BANKACCTFROM><ACCTID>000555566667777<ACCTTYPE>SAVINGS</BANKACCTFROM>\n<BANKTRANLIST>\n' +
    '<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20260305<TRNAMT>12.00<NAME>ZZQ INTEREST\n' +
    '<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20260306<TRNAMT>-3.00<NAME>ZZQ FEE\n' +
    '</BANKTRANLIST>\n</STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n';
  const file = path.join(folder, 'savings.ofx');
  writeFileSync(file, ofx);
  const settled = new Date(Date.now() - 60_000);
  utimesSync(file, settled, settled);
  const card = page.locator('section[aria-label="Watched folders"]');
  await card.locator('input[name="watchPath"]').fill(folder);
  await card.locator('button[type="submit"]').click();
  const row = card.locator('table.watched tbody tr', { hasText: 'Bank downloads' });
  await row.waitFor();
  assert.equal(await row.locator('.last-filed').textContent(), '1');
  const log = page.locator('table.filing-log tbody tr', { hasText: 'savings.ofx' });
  await log.waitFor();
  assert.equal(await log.locator('.source').textContent(), 'Bank downloads');
  assert.match(await log.locator('.outcome').textContent(), /2 added to /);
  assert.ok(existsSync(file), 'copy mode leaves the file');
});

test('a pasted paystub is summed up, drawn as one split bar and applied to a person', async () => {
  const card = page.locator('section[aria-label="Paystubs and Social Security"]');
  await card
    .locator('textarea[name="paperText"]')
    .fill('Employer: <b>Acme Widgets</b>\nPay period start 2026-03-01\nPeriod ending 03/15/26\nGross Pay 3,000.00\nFederal income tax 300.00\nState tax 100.00\nNet Pay 2,600.00');
  await card.locator('button', { hasText: 'Read as a paystub' }).click();
  await card.locator('.paystub').waitFor();
  assert.match(await card.locator('.paystub p').textContent(), /semimonthly: gross \$3,000\.00, net \$2,600\.00; \$72,000\.00 a year, income tax 13\.33%/);
  assert.equal(await card.locator('.split-bar .bar').count(), 4);
  assert.equal(await card.locator('.paystub b').count(), 0);
  await card.locator('select[name="person"]').selectOption('0');
  await card.locator('button', { hasText: 'Put it in the plan' }).click();
  await card.locator('.status').waitFor();
  assert.equal(await card.locator('.status').textContent(), 'Saved <b>Acme Widgets</b> salary: $72,000.00 a year.');
  assert.deepEqual(problems, []);
});
