// The package's CommonJS declarations, as a CommonJS TypeScript program reads them.
import { parse, Parser, type Element } from 'ssparser';

const elements: Element[] = parse('\\h\\e');
const parser = new Parser();
console.log(elements, parser.parseCompact('\\h').length);
parser.dispose();
