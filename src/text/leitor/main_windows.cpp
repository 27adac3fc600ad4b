// gravador-tavu-leitor.exe: the screen-text reader, a child of the program
// in its kill-on-close job, at the lowest priority of the machine. It takes
// frames as binary PGM pictures on its standard input, one after another,
// and answers each with the lines it read: "T<tab>text" per line, then "F"
// when the frame is done. Anything else it prints (the engine's own
// messages) is no such line and is ignored by the program.
//
//   gravador-tavu-leitor.exe <tessdata folder> [languages, default por+eng]
//                            [preparation, for the benchmark: "inteiro" reads
//                             the frame as one page; "sem-inverter", "escala=N"]
//
// Exit status: 0 at the end of the input, 2 when the models cannot be
// loaded, 3 when the input is not PGM.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include "text/gray_image.h"
#include "text/prepare.h"
#include "text/reader_words.h"

namespace {

// The lines of one prepared region, words the engine is unsure of left out.
void readRegion(tesseract::TessBaseAPI& api, const gt::text::Region& region, std::string& out) {
  const gt::text::GrayImage& img = region.image;
  api.SetImage(img.pixels.data(), img.width, img.height, 1, img.width);
  // Told as 288 dots to the inch whatever the enlargement: on the fixture
  // set, regions enlarged twice and told 192 (what they are) lost a third
  // of the words that 288 finds (tests/bench/bench_reading.py).
  api.SetSourceResolution(288);
  if (api.Recognize(nullptr) != 0) return;
  std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
  if (!it) return;
  gt::text::LineWords line;
  do {
    if (it->Empty(tesseract::RIL_WORD)) continue;
    std::unique_ptr<char[]> word(it->GetUTF8Text(tesseract::RIL_WORD));
    if (word) line.add(word.get(), it->Confidence(tesseract::RIL_WORD));
    if (it->IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_WORD)) {
      const std::string text = line.take();
      if (!text.empty()) out += "T\t" + text + "\n";
    }
  } while (it->Next(tesseract::RIL_WORD));
  const std::string rest = line.take();
  if (!rest.empty()) out += "T\t" + rest + "\n";
}

}  // namespace

int main(int argc, char** argv) {
  SetPriorityClass(GetCurrentProcess(), IDLE_PRIORITY_CLASS);
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  if (argc < 2) {
    std::fprintf(stderr, "uso: gravador-tavu-leitor.exe <pasta dos modelos> [idiomas]\n");
    return 2;
  }
  const char* languages = argc > 2 ? argv[2] : "por+eng";
  gt::text::PrepareOptions prepare;
  bool whole = false;
  if (argc > 3) {
    const std::string how = argv[3];
    whole = how.find("inteiro") != std::string::npos;
    if (how.find("sem-inverter") != std::string::npos) prepare.invertDark = false;
    const size_t scale = how.find("escala=");
    if (scale != std::string::npos) prepare.scale = std::atoi(how.c_str() + scale + 7);
  }
  tesseract::TessBaseAPI api;
  if (api.Init(argv[1], languages, tesseract::OEM_LSTM_ONLY) != 0) {
    std::fprintf(stderr, "leitor: os modelos %s de %s não abriram\n", languages, argv[1]);
    return 2;
  }
  // A region is one block of text; a whole frame gets the page layout.
  api.SetPageSegMode(whole ? tesseract::PSM_AUTO : tesseract::PSM_SINGLE_BLOCK);
  api.SetVariable("debug_file", "NUL");
  gt::text::PgmStream stream;
  std::string piece(1 << 16, '\0');
  for (;;) {
    while (auto frame = stream.next()) {
      std::string out;
      if (whole) {
        gt::text::Region r;
        r.image = gt::text::enlarged(*frame, prepare.scale);
        readRegion(api, r, out);
      } else {
        for (const gt::text::Region& r : gt::text::prepareRegions(*frame, prepare))
          readRegion(api, r, out);
      }
      out += "F\n";
      std::fwrite(out.data(), 1, out.size(), stdout);
      std::fflush(stdout);
    }
    if (stream.broken()) return 3;
    // What the pipe holds now, not a full buffer: fread would wait for
    // bytes of a frame that is not sent yet.
    const int n = _read(_fileno(stdin), piece.data(), static_cast<unsigned>(piece.size()));
    if (n <= 0) break;
    stream.feed(std::string_view(piece.data(), static_cast<size_t>(n)));
  }
  return 0;
}
