// velkor-lv2-ttl OUTDIR: writes the LV2 bundle's Turtle files from the parameter registry and
// the factory bank, so that they never drift from the code: manifest.ttl (plug-in, UI and
// presets), Velkor.ttl (the plug-in's ports and features, the UI's features and notification) and presets.ttl
// (one pset:Preset per factory program, selecting it through the state's program property).
// Exit status 2 when a file cannot be written.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "library/factory_bank.h"
#include "library/program_record.h"
#include "lv2/lv2_ports.h"
#include "params/param_registry.h"

namespace velkor {
namespace {

// Each of the three generated files starts with this block, so each parses on its own and every
// prefix any of them uses is declared.
constexpr const char* kPrefixes =
    "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
    "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix midi:  <http://lv2plug.in/ns/ext/midi#> .\n"
    "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .\n"
    "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
    "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix rsz:   <http://lv2plug.in/ns/ext/resize-port#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix time:  <http://lv2plug.in/ns/ext/time#> .\n"
    "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n"
    "@prefix xsd:   <http://www.w3.org/2001/XMLSchema#> .\n\n";

// A Turtle string literal.
std::string literal(std::string_view text) {
  // Quotes and backslashes get a backslash in front, and a newline becomes the two characters \n.
  // All other characters are copied as they are, so a"b comes out as "a\"b" with its surrounding
  // quotes.
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

// A decimal Turtle literal that reads back as the same float.
std::string number(float value) {
  char text[32];
  // Nine significant digits are enough for a float to read back as the same float; 0.1f, for
  // example, prints as 0.100000001.
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
  std::string out = text;
  // A whole value such as 440 would print as "440", which Turtle reads as an integer literal.
  // Appending ".0" gives 440.0, a decimal. Text such as 1e+06 already contains an 'e' and is left
  // unchanged.
  if (out.find_first_of(".e") == std::string::npos) out += ".0";
  return out;
}

// A port symbol: the preset key with every character outside [A-Za-z0-9_] as "_", never
// starting with a digit.
std::string symbol(std::string_view key) {
  std::string out;
  for (const char c : key) {
    // An underscore in the key also fails this test, but it is replaced by '_', so it comes out
    // unchanged; for example, amp.env-a becomes amp_env_a.
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    out += ok ? c : '_';
  }
  // A leading digit or an empty key gets the prefix "p_": 2lfo becomes p_2lfo, and an empty key
  // becomes p_.
  if (out.empty() || (out[0] >= '0' && out[0] <= '9')) out = "p_" + out;
  return out;
}

// Maps the registry's unit text to a units: term. Any other text, including an empty unit, gives
// null, and the port is then written without units:unit.
const char* unitOf(std::string_view unit) {
  if (unit == "%") return "units:pc";
  if (unit == "s") return "units:s";
  if (unit == "Hz") return "units:hz";
  if (unit == "st") return "units:semitone12TET";
  if (unit == "ct") return "units:cent";
  if (unit == "dB") return "units:db";
  if (unit == "key") return "units:midiNote";
  return nullptr;
}

// A toggle is a list row whose items are exactly Off and On, in that order; any other two-item
// list is written as an enumeration.
bool isToggle(const ParamInfo& info) {
  return info.kind == ParamKind::List && info.items.size() == 2 && info.items[0] == "Off" &&
         info.items[1] == "On";
}

// The output starts with " , [", so it continues the lv2:port list that pluginTtl opens with the
// events port and must be written after it. The index is lv2ParamPort(row), so row 0 is port 3.
void writeControlPort(std::ostream& out, int row) {
  const ParamInfo& info = ParamRegistry::instance().info(row);
  out << " , [\n    a lv2:InputPort, lv2:ControlPort ;\n"
      << "    lv2:index " << lv2ParamPort(row) << " ;\n"
      << "    lv2:symbol " << literal(symbol(info.key)) << " ;\n"
      << "    lv2:name " << literal(info.name) << " ;\n"
      << "    rdfs:comment " << literal(info.name + " (program parameter " + info.key + ")") << " ;\n"
      << "    lv2:default " << number(info.defaultValue) << " ;\n"
      << "    lv2:minimum " << number(info.min) << " ;\n"
      << "    lv2:maximum " << number(info.max) << " ;\n";
  if (const char* unit = unitOf(info.unit)) out << "    units:unit " << unit << " ;\n";
  switch (info.kind) {
    case ParamKind::Exponential:
      out << "    lv2:portProperty pprops:logarithmic ;\n";
      break;
    case ParamKind::Integer:
      out << "    lv2:portProperty lv2:integer ;\n";
      break;
    case ParamKind::List:
      // A toggle is declared with lv2:toggled and gets no scale points.
      if (isToggle(info)) {
        out << "    lv2:portProperty lv2:integer, lv2:toggled ;\n";
        break;
      }
      out << "    lv2:portProperty lv2:integer, lv2:enumeration ;\n";
      // Item i is labelled at the value min + i; a row with min 0 and three items gets the scale
      // points 0, 1 and 2.
      for (size_t i = 0; i < info.items.size(); ++i) {
        out << "    lv2:scalePoint [ rdfs:label " << literal(info.items[i]) << " ; rdf:value "
            << number(info.min + static_cast<float>(i)) << " ] ;\n";
      }
      break;
    // A linear row adds no port property beyond the range written above.
    case ParamKind::Linear:
      break;
  }
  out << "  ]";
}

// Writes the ports in index order: events (0), left and right out (1, 2), one control port per
// parameter row, then notify. All of them are objects of a single lv2:port statement, which is
// ended at the " ." below.
std::string pluginTtl() {
  std::ostringstream out;
  out << kPrefixes;
  out << "<urn:velkor:license>\n  rdfs:label \"Velkor licence\" ;\n"
      << "  rdfs:comment \"The terms under which the Velkor project distributes Velkor.\" .\n\n";
  // The state properties, so that presets and saved states name defined properties.
  out << "<" << kLv2StateChunkUri << ">\n  a rdf:Property ;\n  rdfs:label \"state chunk\" ;\n"
      << "  rdfs:comment \"The plug-in state every Velkor format stores: library position and "
         "the whole current program.\" ;\n  rdfs:range atom:Chunk .\n\n";
  out << "<" << kLv2StateProgramUri << ">\n  a rdf:Property ;\n  rdfs:label \"library program\" ;\n"
      << "  rdfs:comment \"Index of the library program a preset selects, counted from 0.\" ;\n"
      << "  rdfs:range xsd:int .\n\n";
  // The output group's resource is the plug-in URI plus ":out"; pg:mainOutput and each audio
  // port's pg:group refer to it.
  out << "<" << kLv2PluginUri << ":out>\n  a pg:StereoGroup, pg:OutputGroup ;\n"
      << "  lv2:symbol \"out\" ;\n  rdfs:label \"Output\" .\n\n";
  out << "<" << kLv2PluginUri << ">\n"
      << "  a lv2:Plugin, lv2:InstrumentPlugin, doap:Project ;\n"
      << "  doap:name \"Velkor\" ;\n"
      << "  rdfs:comment \"Sample-and-synthesis workstation instrument: up to eight layers of "
         "ROM multisamples, WAV files or synthesis voices with filters, envelopes, LFOs, a "
         "vector mixer, an arpeggiator and an effect chain.\" ;\n"
      << "  doap:license <urn:velkor:license> ;\n"
      << "  doap:maintainer [ foaf:name \"Velkor Audio\" ] ;\n"
      << "  lv2:minorVersion " << kLv2MinorVersion << " ;\n"
      << "  lv2:microVersion " << kLv2MicroVersion << " ;\n"
      << "  lv2:requiredFeature urid:map ;\n"
      << "  lv2:optionalFeature lv2:hardRTCapable, opts:options ;\n"
      << "  opts:supportedOption bufsz:sequenceSize, bufsz:maxBlockLength, bufsz:nominalBlockLength ;\n"
      << "  lv2:extensionData state:interface ;\n"
      << "  ui:ui <" << kLv2UiUri << "> ;\n"
      << "  pg:mainOutput <" << kLv2PluginUri << ":out> ;\n"
      << "  lv2:port [\n"
      << "    a lv2:InputPort, atom:AtomPort ;\n"
      << "    atom:bufferType atom:Sequence ;\n"
      << "    atom:supports midi:MidiEvent, time:Position ;\n"
      << "    lv2:designation lv2:control ;\n"
      << "    lv2:index " << kLv2EventsPort << " ;\n"
      << "    lv2:symbol \"events\" ;\n"
      << "    lv2:name \"Events\" ;\n"
      << "    rdfs:comment \"MIDI notes, controllers and program changes (library programs), "
         "and the host's tempo for the arpeggiator and tempo-synced effects\" ;\n"
      << "  ]";
  // The columns of each side are symbol, name, designation and comment.
  const char* sides[2][4] = {{"out_l", "Out L", "pg:left", "Left audio output"},
                             {"out_r", "Out R", "pg:right", "Right audio output"}};
  for (int i = 0; i < 2; ++i) {
    out << " , [\n    a lv2:OutputPort, lv2:AudioPort ;\n"
        << "    lv2:index " << kLv2OutLeftPort + i << " ;\n"
        << "    lv2:symbol \"" << sides[i][0] << "\" ;\n"
        << "    lv2:name \"" << sides[i][1] << "\" ;\n"
        << "    rdfs:comment \"" << sides[i][3] << "\" ;\n"
        << "    pg:group <" << kLv2PluginUri << ":out> ;\n"
        << "    lv2:designation " << sides[i][2] << " ;\n  ]";
  }
  // The parameter ports come between the audio outputs and notify, which matches kLv2NotifyPort =
  // kLv2FirstParamPort + kParamCount.
  for (int row = 0; row < kParamCount; ++row) writeControlPort(out, row);
  out << " , [\n    a lv2:OutputPort, atom:AtomPort ;\n"
      << "    atom:bufferType atom:Sequence ;\n"
      << "    atom:supports atom:Object ;\n"
      << "    lv2:designation lv2:control ;\n"
      << "    rsz:minimumSize " << kLv2NotifyMinimumSize << " ;\n"
      << "    lv2:index " << kLv2NotifyPort << " ;\n"
      << "    lv2:symbol \"notify\" ;\n"
      << "    lv2:name \"Notify\" ;\n"
      << "    rdfs:comment \"The current program and its parameter values, for a UI that does not "
         "share the plug-in's process\" ;\n  ]";
  // Ends the plug-in subject, including its port list.
  out << " .\n\n";
  // The UI follows the notify port by its symbol through ui:portNotification with
  // atom:eventTransfer. This is how the reports written by QzLv2::writeNotify reach a UI that
  // lacks instance-access.
  out << "<" << kLv2UiUri << ">\n"
      << "  a ui:X11UI ;\n"
      << "  lv2:requiredFeature ui:idleInterface, ui:parent ;\n"
      << "  lv2:optionalFeature ui:resize, ui:touch, urid:map, "
         "<http://lv2plug.in/ns/ext/instance-access> ;\n"
      << "  ui:portNotification [\n    ui:plugin <" << kLv2PluginUri << "> ;\n"
      << "    lv2:symbol \"notify\" ;\n    ui:protocol atom:eventTransfer\n  ] ;\n"
      << "  lv2:extensionData ui:idleInterface, ui:resize .\n";
  return out.str();
}

// The manifest holds only what is needed to find the plug-in, the UI and the presets; rdfs:seeAlso
// points to Velkor.ttl and presets.ttl for their full descriptions.
std::string manifestTtl() {
  std::ostringstream out;
  out << kPrefixes;
  out << "<" << kLv2PluginUri << ">\n  a lv2:Plugin, lv2:InstrumentPlugin ;\n"
      << "  lv2:binary <Velkor.so> ;\n  rdfs:seeAlso <Velkor.ttl> .\n\n";
  out << "<" << kLv2UiUri << ">\n  a ui:X11UI ;\n"
      << "  ui:binary <Velkor_ui.so> ;\n  rdfs:seeAlso <Velkor.ttl> .\n";
  for (int i = 0; i < kFactoryProgramCount; ++i) {
    // Preset i is kLv2PresetUriPrefix + i, for example urn:velkor:preset:0. presetsTtl builds the
    // same URIs, so the two files describe the same resources.
    out << "\n<" << kLv2PresetUriPrefix << i << ">\n  a pset:Preset ;\n"
        << "  lv2:appliesTo <" << kLv2PluginUri << "> ;\n"
        << "  rdfs:label " << literal(kFactoryPrograms[i].name) << " ;\n"
        << "  rdfs:seeAlso <presets.ttl> .\n";
  }
  return out.str();
}

std::string presetsTtl() {
  std::ostringstream out;
  out << kPrefixes;
  for (int i = 0; i < kFactoryProgramCount; ++i) {
    const FactoryProgram& program = kFactoryPrograms[i];
    // A category outside 0 to kCategoryCount − 1 falls back to 0, so the kCategoryNames lookup
    // below stays in range.
    const int category = program.category >= 0 && program.category < kCategoryCount
                             ? program.category
                             : 0;
    // The preset's state holds only its program index as xsd:int. QzLv2::restore selects that
    // library program from this property when the state contains no chunk.
    out << "<" << kLv2PresetUriPrefix << i << ">\n  a pset:Preset ;\n"
        << "  lv2:appliesTo <" << kLv2PluginUri << "> ;\n"
        << "  rdfs:label " << literal(program.name) << " ;\n"
        << "  rdfs:comment " << literal(std::string(kCategoryNames[static_cast<size_t>(category)]))
        << " ;\n"
        << "  state:state [ <" << kLv2StateProgramUri << "> \"" << i << "\"^^xsd:int ] .\n\n";
  }
  return out.str();
}

bool write(const std::string& path, const std::string& text) {
  // Binary mode writes the text without newline translation, and trunc replaces any older file at
  // the same path.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  // Closing flushes the stream, so the check below catches a failure to open, to write or to
  // flush.
  file.close();
  if (!file) {
    std::cerr << "velkor-lv2-ttl: cannot write " << path << "\n";
    return false;
  }
  return true;
}

}  // namespace
}  // namespace velkor

int main(int argc, char** argv) {
  // A wrong argument count exits with 2, the same status as a failed write.
  if (argc != 2) {
    std::cerr << "usage: velkor-lv2-ttl OUTDIR\n";
    return 2;
  }
  const std::string dir = argv[1];
  // The && chain stops at the first failed write; if manifest.ttl cannot be written, Velkor.ttl
  // and presets.ttl are not written either.
  const bool ok = velkor::write(dir + "/manifest.ttl", velkor::manifestTtl()) &&
                  velkor::write(dir + "/Velkor.ttl", velkor::pluginTtl()) &&
                  velkor::write(dir + "/presets.ttl", velkor::presetsTtl());
  return ok ? 0 : 2;
}
