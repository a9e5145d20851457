// The explanation page and the input form: the run's whole dialogue with the
// user. The page tells what the program reads and writes; the form asks for
// the network file, the coordinates file and whether arc and edge values
// become line widths on the map.
#include <string>
#include <vector>

#include "convert/phases.h"
#include "platform/input_form.h"
#include "platform/session.h"
#include "platform/text.h"

namespace zelvora {

namespace {

constexpr int kNameWidth = 12;

// Rows 1 to 17 of the screen, each printed as one line.
constexpr const char* kPage[] = {
    "This program reads an output file of https://www.gpsvisualizer.com/geocoder/, ",
    "both in the Yahoo and Google formats, and produces a file citycoll.kml which ",
    "can be overlayed on Google Maps. The file \"inp_gps.txt\" can be used as input ",
    "to the GPS Visualizer at https://www.gpsvisualizer.com/map_input?form=data.",
    "See for further instruction at https://example.org/zazuz",
    "",
    "The file should be named using the DOS convention of not more than eight ",
    "characters, dot, \"txt\". The file must be based on geo-coding the labels of ",
    "the Pajek .net file. (One can prepare this file by reading the Pajek file ",
    "into Excel and feeding the column with the labels into a geo-encoder.) ",
    "As default the Pajek \".net\"-format is assumed. The labels should be used ",
    "for the encoding so that the match is one-to-one.",
    "",
    "The two input files have to be saved in the same folder as this program.",
    "Output files are: citycoll.kml, inp_gps.txt and pajek.net.",
    "",
    "zelvora, by the zelvora developers, 2026",
};

}  // namespace

FormAnswers page_and_form(Session& session) {
  Console& console = session.console();
  console.clear();
  console.move_to(0, 0);
  for (const char* line : kPage) session.print(line);

  // Each field starts with this text, and is as wide as it.
  struct Question {
    int row;
    const char* prompt;
    std::string start;
  };
  const Question questions[] = {
      {21, "Provide the name of the Pajek .net file (e.g., geo.net)      ", blanks(kNameWidth)},
      {22, "Provide the name of the file with coordinates (e.g, geo.txt) ", blanks(kNameWidth)},
      {23, "Do you wish the arcs and/or edges to be values? (Y/N)        ", "N"},
  };
  std::vector<FormField> fields;
  for (const Question& q : questions) {
    console.move_to(q.row, 1);
    console.write(q.prompt);
    // One blank column between the prompt and its field.
    fields.push_back(FormField{console.row(), console.col() + 1, q.start});
    show_field(console, fields.back());
  }

  read_form(console, fields);

  FormAnswers answers;
  answers.network_file = alltrim(fields[0].text);
  answers.coordinates_file = alltrim(fields[1].text);
  answers.values_as_widths = loose_equal(upper(fields[2].text), "Y");
  console.clear();
  console.move_to(0, 0);
  return answers;
}

}  // namespace zelvora
