// The package's one instance of the WebAssembly module, shared by every file of the API.
import createModule, { type NativeModule } from './ssparser.mjs';

export const native: NativeModule = await createModule();
