// With a lib that declares Symbol.dispose, a Parser is Disposable: `using` frees it.
import { Parser } from 'ssparser';

{
  using parser = new Parser();
  console.log(parser.parse('\\h\\e').length);
}
const disposable: Disposable = new Parser();
disposable[Symbol.dispose]();
