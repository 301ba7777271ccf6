// The catalog's form of a written tag, remembered by its text: a script repeats the same tags
// many times, and highlighting asks for every tag on every change.
import { formOf, type CatalogForm } from 'ssparser';

const known = new Map<string, CatalogForm | null>();
// A bound on what is remembered, so that a long session of edits cannot grow it without end.
const mostRemembered = 20_000;

export function formOfTag(text: string): CatalogForm | null {
  let form = known.get(text);
  if (form === undefined) {
    if (known.size >= mostRemembered) known.clear();
    form = formOf(text);
    known.set(text, form);
  }
  return form;
}
