// home.tsx: the first screen.
export function Home() {
  return <p class="lead">Your books stay on this computer, encrypted.</p>;
}
