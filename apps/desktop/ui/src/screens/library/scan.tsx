// scan.tsx: scanning paper into the library: the scanners found on the network and attached to
// this computer, the options the chosen one has, the scan and what was filed of it; the desktop's
// own scanning application. The camera's pages are on the Camera screen (camera.tsx). Scanner
// names and messages come from outside and are shown as text.
import { useEffect, useState } from 'preact/hooks';

import * as api from '../../api/library/scanners';
import type { ScanOptions, ScanResult, Scanner, Source } from '../../api/library/scanners';
import { attempt } from '../../components/common';
import { IpcError } from '../../lib/ipc';
import { defaultOptions, fitOptions, offered, readChoice, resolutions, sourceLabels, sourcesOf, stampOf } from '../../lib/library/scanners';
import { FiledList } from './documents';

export function ScanScreen() {
  const [found, setFound] = useState<Scanner[] | undefined>(undefined);
  const [remembered, setRemembered] = useState<Scanner | null>(null);
  const [chosen, setChosen] = useState<string | null>(null);
  const [options, setOptions] = useState<ScanOptions>(defaultOptions);
  const [stamp, setStamp] = useState(() => stampOf(new Date()));
  const [looking, setLooking] = useState(false);
  const [scanning, setScanning] = useState(false);
  const [result, setResult] = useState<ScanResult | null>(null);
  const [failure, setFailure] = useState<string | null>(null);

  const look = async () => {
    setLooking(true);
    const list = await attempt(api.listScanners());
    setLooking(false);
    if (list !== undefined) setFound(list);
  };
  useEffect(() => {
    void (async () => {
      const choice = readChoice((await attempt(api.scannerChoice())) ?? null);
      if (choice !== null) {
        setRemembered(choice.scanner);
        setChosen(choice.scanner.id);
        setOptions(choice.options);
      }
      await look();
    })();
  }, []);

  const scanners = found === undefined ? [] : offered(found, remembered);
  const scanner = scanners.find((s) => s.id === chosen) ?? null;
  const fitted = scanner === null ? options : fitOptions(scanner, options);

  const scan = async () => {
    if (scanner === null) return;
    setScanning(true);
    setResult(null);
    setFailure(null);
    try {
      setResult(await api.scanWithScanner(scanner, fitted, stamp));
      setRemembered(scanner);
    } catch (error) {
      setFailure(error instanceof IpcError ? error.message : String(error));
    }
    setScanning(false);
  };

  const groups = ['Network', 'This computer'].map((connection) => ({ connection, list: scanners.filter((s) => s.connection === connection) }));
  return (
    <div class="stack">
      <section class="card" aria-label="Scanners">
        <h2>Scanners</h2>
        {found === undefined ? <p class="quiet">Looking for scanners…</p> : null}
        {found !== undefined && scanners.length === 0 ? <p class="quiet">No scanners found. Check the scanner is on and connected, then look again.</p> : null}
        {groups
          .filter((g) => g.list.length > 0)
          .map((g) => (
            <fieldset key={g.connection} class="scanner-group" aria-label={g.connection}>
              <legend>{g.connection}</legend>
              {g.list.map((s) => (
                <label key={s.id} class="scanner">
                  <input type="radio" name="scanner" value={s.id} checked={s.id === chosen} onChange={() => setChosen(s.id)} /> <span class="name">{s.name}</span>
                </label>
              ))}
            </fieldset>
          ))}
        <button type="button" disabled={looking || scanning} onClick={() => void look()}>
          {looking ? 'Looking…' : 'Look again'}
        </button>
      </section>

      {scanner !== null ? (
        <section class="card" aria-label="Scan">
          <h2>Scan with {scanner.name}</h2>
          <div class="form-row">
            {sourcesOf(scanner).length > 1 ? (
              <label>
                Paper from{' '}
                <select name="source" value={fitted.source} onChange={(e) => setOptions({ ...fitted, source: e.currentTarget.value as Source })}>
                  {sourcesOf(scanner).map((source) => (
                    <option key={source} value={source}>
                      {sourceLabels[source]}
                    </option>
                  ))}
                </select>
              </label>
            ) : null}
            {scanner.duplex && fitted.source !== 'glass' ? (
              <label>
                <input type="checkbox" name="duplex" checked={fitted.duplex} onChange={(e) => setOptions({ ...fitted, duplex: e.currentTarget.checked })} /> Both sides
              </label>
            ) : null}
            <label>
              <input type="checkbox" name="color" checked={fitted.color} onChange={(e) => setOptions({ ...fitted, color: e.currentTarget.checked })} /> Colour
            </label>
            <label>
              Resolution{' '}
              <select name="dpi" value={String(fitted.dpi)} onChange={(e) => setOptions({ ...fitted, dpi: Number(e.currentTarget.value) })}>
                {resolutions.map((dpi) => (
                  <option key={dpi} value={String(dpi)}>
                    {dpi} dpi
                  </option>
                ))}
              </select>
            </label>
            <label>
              Name the scan{' '}
              <input name="stamp" value={stamp} maxLength={40} onInput={(e) => setStamp(e.currentTarget.value)} />
            </label>
          </div>
          <button type="button" class="primary" disabled={scanning} onClick={() => void scan()}>
            Scan
          </button>
          {scanning ? (
            <p class="scanning">
              <progress /> Scanning…
            </p>
          ) : null}
          {failure !== null ? <p class="refusal">{failure}</p> : null}
          {result !== null ? (
            <div class="scan-result">
              <p class="pages">
                {result.pages} {result.pages === 1 ? 'page' : 'pages'} scanned
              </p>
              {result.stopped !== null ? <p class="stopped">{result.stopped}</p> : null}
              <FiledList docs={result.filed} />
            </div>
          ) : null}
        </section>
      ) : null}

      <ScannerApp />
    </div>
  );
}

function ScannerApp() {
  const [status, setStatus] = useState<string | null>(null);
  const open = async () => {
    const name = await attempt(api.openScannerApp());
    if (name !== undefined) setStatus(`Opened ${name}.`);
  };
  return (
    <section class="card" aria-label="Scanning app">
      <h2>Scanning app</h2>
      <p class="quiet">A scanner Marlow doesn't list may work with the computer's own scanning app. Save the scans into Marlow's Inbox and they are filed.</p>
      <button type="button" onClick={() => void open()}>
        Open the scanning app
      </button>
      {status !== null ? <p class="status">{status}</p> : null}
    </section>
  );
}
