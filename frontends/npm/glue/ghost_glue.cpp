// The C functions behind the package's readGhost: a ghost's files handed in one by one, and the
// view a player draws (ssp::ghost::ViewGhost) handed back as one JSON text. The view's rules are
// the core's; this file only moves bytes and writes JSON.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <map>
#include <new>
#include <string>
#include <string_view>

#include "file_tree.h"
#include "ghost_view.h"
#include "json_escape.h"

namespace {

using ssp::ghost::SurfaceId;

struct GhostInput {
  std::map<std::string, std::string> files;  // by ssp::ghost::Normalized path
  std::string json;                          // the last view
};

GhostInput& Input() {
  static GhostInput input;
  return input;
}

class Json {
 public:
  explicit Json(std::string& out) : out_(out) {}
  Json& Raw(std::string_view s) {
    out_ += s;
    return *this;
  }
  Json& Key(std::string_view k) {
    Comma();
    ssp::AppendJsonString(out_, k);
    out_ += ':';
    fresh_ = true;
    return *this;
  }
  Json& Str(std::string_view s) {
    Comma();
    ssp::AppendJsonString(out_, s);
    return *this;
  }
  Json& Num(std::int64_t n) {
    Comma();
    out_ += std::to_string(n);
    return *this;
  }
  Json& Bool(bool b) {
    Comma();
    out_ += b ? "true" : "false";
    return *this;
  }
  Json& Open(char c) {
    Comma();
    out_ += c;
    fresh_ = true;
    return *this;
  }
  Json& Close(char c) {
    out_ += c;
    fresh_ = false;
    return *this;
  }

 private:
  // A comma before every value but the first of an object or array and one after a key.
  void Comma() {
    if (!fresh_) out_ += ',';
    fresh_ = false;
  }
  std::string& out_;
  bool fresh_ = true;
};

void WritePicture(Json& j, const ssp::ghost::PictureView& p) {
  j.Open('{').Key("path").Str(p.path).Key("mask").Str(p.mask).Key("written").Str(p.written);
  j.Close('}');
}

void WriteSurface(Json& j, const ssp::ghost::SurfaceView& s) {
  j.Open('{').Key("id").Num(s.id).Key("picture");
  WritePicture(j, s.picture);
  j.Key("elements").Open('[');
  for (const ssp::ghost::ElementView& e : s.elements) {
    j.Open('{').Key("index").Num(e.index).Key("method").Str(e.method).Key("picture");
    WritePicture(j, e.picture);
    j.Key("x").Num(e.x).Key("y").Num(e.y).Close('}');
  }
  j.Close(']').Key("animations").Open('[');
  for (const ssp::ghost::AnimationView& a : s.animations) {
    j.Open('{').Key("id").Num(a.id).Key("interval").Str(a.interval);
    j.Key("intervalNumber").Num(a.interval_number).Key("patterns").Open('[');
    for (const ssp::ghost::PatternView& p : a.patterns) {
      j.Open('{').Key("method").Str(p.method).Key("surface");
      if (p.surface)
        j.Num(*p.surface);
      else
        j.Raw("null");
      j.Key("wait").Num(p.wait_ms).Key("x").Num(p.x).Key("y").Num(p.y).Key("animations").Open('[');
      for (SurfaceId id : p.animations) j.Num(id);
      j.Close(']').Close('}');
    }
    j.Close(']').Close('}');
  }
  j.Close(']').Close('}');
}

void WriteShell(Json& j, const ssp::ghost::ShellView& shell) {
  j.Open('{').Key("name").Str(shell.name).Key("folder").Str(shell.folder);
  j.Key("surfacesLeftOut").Num(static_cast<std::int64_t>(shell.surfaces_left_out));
  j.Key("blocksLeftOut").Num(static_cast<std::int64_t>(shell.blocks_left_out));
  j.Key("surfaces").Open('[');
  for (const ssp::ghost::SurfaceView& s : shell.surfaces) WriteSurface(j, s);
  j.Close(']').Key("aliases").Open('[');
  for (const auto& [scope, aliases] : shell.aliases)
    for (const auto& [name, ids] : aliases) {
      j.Open('{').Key("scope").Num(static_cast<std::int64_t>(scope)).Key("name").Str(name);
      j.Key("ids").Open('[');
      for (SurfaceId id : ids) j.Num(id);
      j.Close(']').Close('}');
    }
  j.Close(']').Close('}');
}

void WriteView(std::string& out, const ssp::ghost::GhostView& v) {
  Json j(out);
  j.Open('{').Key("name").Str(v.name).Key("sakuraName").Str(v.sakura_name);
  j.Key("keroName").Str(v.kero_name).Key("dialect").Str(v.dialect);
  j.Key("sakuraDefault").Num(v.sakura_default).Key("keroDefault").Num(v.kero_default);
  j.Key("shells").Open('[');
  for (const ssp::ghost::ShellView& s : v.shells) WriteShell(j, s);
  j.Close(']').Key("scripts").Open('[');
  for (const ssp::ghost::ScriptView& s : v.scripts) {
    j.Open('{').Key("dictionary").Str(s.dictionary).Key("name").Str(s.name);
    j.Key("line").Num(static_cast<std::int64_t>(s.line));
    j.Key("column").Num(static_cast<std::int64_t>(s.column));
    j.Key("text").Str(s.text).Key("doubt").Bool(s.doubt).Close('}');
  }
  j.Close(']').Key("notes").Open('[');
  for (const std::string& n : v.notes) j.Str(n);
  j.Close(']').Close('}');
}

}  // namespace

extern "C" {

// Adds a file (path UTF-8, either slash) to the ghost that the next ssp_ghost_view reads.
// Returns 0, or 2 when memory runs out.
EMSCRIPTEN_KEEPALIVE int ssp_ghost_add_file(const char* path, int path_length, const char* bytes,
                                            int length) {
  try {
    Input().files.insert_or_assign(
        ssp::ghost::Normalized({path, static_cast<std::size_t>(path_length)}),
        std::string(bytes, static_cast<std::size_t>(length)));
    return 0;
  } catch (const std::bad_alloc&) {
    Input() = {};
    return 2;
  }
}

// The view of the ghost in the files added (which it takes), as JSON (see ghost_view.h), at
// most max_surfaces surfaces a shell; its length, read by ssp_ghost_json. -1 when memory runs
// out.
EMSCRIPTEN_KEEPALIVE int ssp_ghost_view(int max_surfaces) {
  GhostInput& input = Input();
  try {
    const std::map<std::string, std::string> files = std::move(input.files);
    input.files = {};
    input.json.clear();
    const ssp::ghost::MapTree tree(files);
    WriteView(input.json, ssp::ghost::ViewGhost(tree, "", static_cast<std::size_t>(max_surfaces)));
    return static_cast<int>(input.json.size());
  } catch (const std::bad_alloc&) {
    input = {};
    return -1;
  }
}

EMSCRIPTEN_KEEPALIVE const char* ssp_ghost_json() { return Input().json.data(); }

// Frees the last view's text.
EMSCRIPTEN_KEEPALIVE void ssp_ghost_clear() { Input() = {}; }

}  // extern "C"
