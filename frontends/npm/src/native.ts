// The package's one instance of the WebAssembly module, shared by every file of the API. The
// module starts synchronously (it is linked with WASM_ASYNC_COMPILATION=0): with no top-level
// await, `require`, a CommonJS bundle and an ES module import all take the package as it is, and
// every function works as soon as the import returns.
import createModule, { type NativeModule } from './ssparser.mjs';

function startModule(): NativeModule {
  const module = {} as NativeModule;
  void createModule(module);
  if (!(module.HEAPU8 instanceof Uint8Array))
    throw new Error('ssparser: the WebAssembly module did not start');
  return module;
}

export const native: NativeModule = startModule();
