import { defineConfig } from 'vite';

// The built files are embedded in the program, which serves them from its own origin under a
// strict content security policy: nothing inline, nothing from elsewhere.
export default defineConfig({
  base: '/',
  build: {
    assetsInlineLimit: 0,
    sourcemap: false,
    target: 'es2022',
  },
});
