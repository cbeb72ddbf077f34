// camera.tsx: pictures taken with the computer's camera, reviewed, some dropped, and the rest
// filed as one scan. The page captures them itself: the camera's frame is drawn on a canvas and
// taken as JPEG (a data address, the only kind of picture the page's policy shows besides its own).
import { useEffect, useRef, useState } from 'preact/hooks';

import type { FiledDoc } from '../../api/library/documents';
import * as api from '../../api/library/scanners';
import { attempt } from '../../components/common';
import { stampOf } from '../../lib/library/scanners';
import { FiledList } from './documents';

type Picture = { bytes: number[]; url: string };

// The video's current frame as JPEG.
function frameOf(video: HTMLVideoElement): Picture | null {
  const canvas = document.createElement('canvas');
  canvas.width = video.videoWidth;
  canvas.height = video.videoHeight;
  const g = canvas.getContext('2d');
  if (g === null || canvas.width === 0 || canvas.height === 0) return null;
  g.drawImage(video, 0, 0);
  const url = canvas.toDataURL('image/jpeg', 0.9);
  const text = atob(url.slice(url.indexOf(',') + 1));
  return { bytes: Array.from(text, (c) => c.charCodeAt(0)), url };
}

export function CameraScreen() {
  const video = useRef<HTMLVideoElement>(null);
  const [stream, setStream] = useState<MediaStream | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const [pictures, setPictures] = useState<Picture[]>([]);
  const [stamp, setStamp] = useState(() => stampOf(new Date()));
  const [filing, setFiling] = useState(false);
  const [filed, setFiled] = useState<FiledDoc[] | null>(null);

  useEffect(() => () => stream?.getTracks().forEach((t) => t.stop()), [stream]);
  useEffect(() => {
    if (video.current !== null) video.current.srcObject = stream;
  }, [stream]);

  const start = async () => {
    setProblem(null);
    try {
      setStream(await navigator.mediaDevices.getUserMedia({ video: true, audio: false }));
    } catch (error) {
      setProblem(`Couldn't start the camera: ${error instanceof Error ? error.message : String(error)}`);
    }
  };
  const take = () => {
    if (video.current === null) return;
    const picture = frameOf(video.current);
    if (picture === null) setProblem('The camera gave no picture yet. Try again in a moment.');
    else setPictures((list) => [...list, picture]);
  };
  const drop = (n: number) => setPictures((list) => list.filter((_, i) => i !== n));
  const file = async () => {
    setFiling(true);
    const done = await attempt(api.fileScan(pictures.map((p) => p.bytes), stamp));
    setFiling(false);
    if (done === undefined) return;
    setFiled(done);
    setPictures([]);
    setStamp(stampOf(new Date()));
  };

  return (
    <div class="stack">
      <section class="card" aria-label="Camera">
        <h2>Take pictures</h2>
        {stream === null ? (
          <button type="button" onClick={() => void start()}>
            Start the camera
          </button>
        ) : (
          <>
            <video ref={video} class="camera" autoPlay playsInline muted />
            <button type="button" class="primary" onClick={take}>
              Take a picture
            </button>
          </>
        )}
        {problem !== null ? <p class="refusal">{problem}</p> : null}
      </section>
      <section class="card" aria-label="Pictures">
        <h2>Pictures</h2>
        {pictures.length === 0 ? <p class="quiet">No pictures yet.</p> : null}
        <ul class="thumbs">
          {pictures.map((p, n) => (
            <li key={n} class="thumb">
              <img src={p.url} alt={`Picture ${n + 1}`} />
              <button type="button" onClick={() => drop(n)}>
                Drop
              </button>
            </li>
          ))}
        </ul>
        <label>
          Name the scan <input name="stamp" value={stamp} maxLength={40} onInput={(e) => setStamp(e.currentTarget.value)} />
        </label>
        <button type="button" class="primary" disabled={pictures.length === 0 || filing} onClick={() => void file()}>
          {filing ? 'Filing…' : `File ${pictures.length} ${pictures.length === 1 ? 'picture' : 'pictures'}`}
        </button>
        {filed !== null ? <FiledList docs={filed} /> : null}
      </section>
    </div>
  );
}
