// The module that emscripten writes from glue/ssparser_glue.cpp and glue/ghost_glue.cpp.
export interface NativeModule {
  HEAPU8: Uint8Array;
  _malloc(size: number): number;
  _free(pointer: number): void;
  _ssp_parser_new(tags: number, tagsLength: number, metas: number, metasLength: number,
                  flags: number): number;
  _ssp_parser_delete(parser: number): void;
  _ssp_input(parser: number, length: number): number;
  _ssp_parse(parser: number, bytes: number, length: number, encoding: number,
             utf16: number): number;
  _ssp_texts_are_script(parser: number): number;
  _ssp_add_file(parser: number, path: number, pathLength: number, bytes: number, length: number,
                fromString: number): number;
  _ssp_check(parser: number, bytes: number, length: number, encoding: number,
             utf16: number, request: number, requestLength: number): number;
  _ssp_check_files(parser: number, encoding: number, request: number, requestLength: number): number;
  _ssp_file_count(parser: number): number;
  _ssp_file_table(parser: number): number;
  _ssp_problems(parser: number): number;
  _ssp_problems_length(parser: number): number;
  _ssp_records(parser: number): number;
  _ssp_record_count(parser: number): number;
  _ssp_text(parser: number): number;
  _ssp_text_length(parser: number): number;
  _ssp_error(parser: number): number;
  _ssp_error_length(parser: number): number;
  _ssp_error_text(parser: number): number;
  _ssp_error_text_length(parser: number): number;
  _ssp_error_reason(parser: number): number;
  _ssp_error_reason_length(parser: number): number;
  _ssp_columns(parser: number): number;
  _ssp_release_results(parser: number): void;
  _ssp_get_param(text: number, length: number, n: number, cp932: number): number;
  _ssp_escape_param(text: number, length: number, cp932: number): number;
  _ssp_match(subject: number, subjectLength: number, pattern: number, patternLength: number,
             cp932: number): number;
  _ssp_decode(bytes: number, length: number, encoding: number): number;
  _ssp_encode_cp932(text: number, length: number): number;
  _ssp_builtin(which: number): number;
  _ssp_catalog(): number;
  _ssp_form_of(text: number, length: number): number;
  _ssp_helper_text(): number;
  _ssp_helper_length(): number;
  _ssp_heap_in_use(): number;
  _ssp_ghost_add_file(path: number, pathLength: number, bytes: number, length: number): number;
  _ssp_ghost_view(maxSurfaces: number): number;
  _ssp_ghost_json(): number;
  _ssp_ghost_clear(): void;
}
// Fills module in and resolves with it; linked to start synchronously, so module is ready when
// the call returns.
export default function createModule(module?: object): Promise<NativeModule>;
