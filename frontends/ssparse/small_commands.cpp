// match, getparam, escparam, patterns, info and lsp: one call of the plug-in each, or the
// language server over it.
#include "builtin_patterns.h"
#include "server.h"
#include "tool.h"

namespace ssp::cli {

int Tool::Match() {
  std::cout << Session().Match(ArgBytes(options_.subject), ArgBytes(options_.pattern)) << "\n";
  return 0;
}

int Tool::GetParam() {
  PrintText(Session().GetParam(ArgBytes(options_.text), options_.n));
  return 0;
}

int Tool::EscParam() {
  PrintText(Session().EscapeParam(ArgBytes(options_.text)));
  return 0;
}

int Tool::Patterns() {
  std::cout << (options_.which == "tags" ? ssp::kBuiltinTags : ssp::kBuiltinMetas);
  return 0;
}

int Tool::Info() {
  const ssp::druvo::Plugin& plugin = Session().plugin();
  std::cout << "PluginRequire " << plugin.Require() << "\n";
  std::cout << "PluginVersion " << plugin.Version() << "\n";
  const std::string description = plugin.Description();
  std::cout << "PluginInfo " << plugin.Info(nullptr, 0) << " "
            << Cp932Decoder(terminal_, Cp932Decoder::Invalid::kHexEscape, true)(description)
            << "\n";
  std::cout << "module " << plugin.path() << "\n";
  return 0;
}

// The language server on standard input and output, parsing through the plug-in.
int Tool::Lsp() {
  ssp::druvo::SpSession& sp = Session();
  std::optional<ssp::lsp::ParseSetup> set;  // what the parser object was last given
  ssp::lsp::ServerOptions server{
      .parse =
          [&](std::string_view cp932, const ssp::lsp::ParseSetup& setup) {
            try {
              if (!set || set->tags != setup.tags) sp.SetTagPatterns(setup.tags);
              if (!set || set->metas != setup.metas) sp.SetMetaPatterns(setup.metas);
              sp.SetLeaveEscape(setup.leave_escape);
              sp.SetEscapeInvalidMeta(setup.escape_invalid_meta);
              set = setup;
              sp.Parse(std::string(cp932));
            } catch (const ssp::druvo::ScriptError& e) {
              set.reset();
              throw std::runtime_error(
                  Cp932Decoder(ssp::kUtf8, Cp932Decoder::Invalid::kHexEscape, true)(e.what()));
            }
            const ssp::druvo::SpElements parsed = sp.Elements();
            // Kept as places in cp932 where they are its bytes, as they are unless the switches
            // rewrite a text run; the host's values go as soon as they are read.
            ssp::ScriptElements elements(cp932);
            elements.Reserve(parsed.size());
            for (const auto [bytes, kind] : parsed) elements.Add(bytes, kind);
            sp.ReleaseElements();
            return elements;
          },
      .builtin_tags = ssp::kBuiltinTags,
      .builtin_metas = ssp::kBuiltinMetas,
      .double_byte = options_.codepage == "932",
      .version = SSP_VERSION};
  return ssp::lsp::RunStdio(std::move(server));
}

}  // namespace ssp::cli
