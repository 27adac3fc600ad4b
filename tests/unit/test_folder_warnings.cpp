#include <gtest/gtest.h>

#include "base/files.h"
#include "fakes.h"
#include "tray/folder_warnings.h"

namespace gt {
namespace {

using test::TempDir;
using test::writeAll;

TEST(FolderWarnings, TheProgramsOwnFilesAreKnownByName) {
  const struct {
    const char* name;
    bool ours;
  } cases[] = {
      {"Zé 2026-03-03 07-59-00.mkv", true},
      {"ana maria 2026-03-03 07-59-00.MKV", true},
      {"Zé 2026-03-03 07-59-00.mkv.corte", true},
      {"Zé 2026-03-03 atividade.txt", true},
      {"Zé 2026-03-03 cliques e teclado.txt", true},
      {"Zé 2026-03-03 resumo.txt", true},
      {"Zé 2026-03-03 texto.txt", true},
      {"Zé 2026-03-03 relatório.html", true},
      {"Zé 2026-03-03 relatório.html.novo", true},
      {"Zé procura.html", true},
      {"Zé relatórios.html", true},
      {"Zé 2026-W10 semana.html", true},
      {"Zé 2026-03-01 a 2026-03-07 atividade.csv", true},
      {"desktop.ini", true},
      {"Thumbs.db", true},
      // The person's own.
      {"Férias 2019.mkv", false},
      {"2026-03-03 07-59-00.mkv", false},
      {"Zé 2026-03-03 07-59.mkv", false},
      {"Zé 2026-03-03 07-59-00.mkv.mp4", false},
      {"Zé 2026-03-03 07-59-00 editado.mkv", false},
      {"atividade.txt", false},
      {"Zé 2026-3-03 atividade.txt", false},
      {"Orçamento.xlsx", false},
      {"procura.html", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isProgramFileName(c.name), c.ours) << c.name;
}

TEST(FolderWarnings, InsideAFolderAsWindowsComparesPaths) {
  const struct {
    const char* path;
    const char* root;
    bool inside;
  } cases[] = {
      {"C:\\Users\\Zé\\OneDrive\\Documentos\\Gravador Tavu", "C:\\Users\\Zé\\OneDrive", true},
      {"c:/users/zé/onedrive/x", "C:\\Users\\Zé\\OneDrive\\", true},
      {"C:\\Users\\Zé\\OneDrive", "C:\\Users\\Zé\\OneDrive", true},
      {"C:\\Users\\Zé\\OneDrive - Empresa\\x", "C:\\Users\\Zé\\OneDrive", false},
      {"C:\\Users\\Zé\\Documentos", "C:\\Users\\Zé\\OneDrive", false},
      {"C:\\x", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(insideFolder(c.path, c.root), c.inside) << c.path << " in " << c.root;
}

// The attributes are Windows' documented values: under Wine no folder
// carries them, so the check stands on its own here.
TEST(FolderWarnings, CloudFilesAttributesAndTagsMarkASyncedFolder) {
  const struct {
    uint32_t attributes, tag;
    bool cloud;
  } cases[] = {
      {0x10, 0, false},                      // a plain folder
      {0x10 | 0x00400000, 0, true},          // RECALL_ON_DATA_ACCESS: a placeholder's data is in the cloud
      {0x10 | 0x00040000, 0, true},          // RECALL_ON_OPEN
      {0x10 | 0x00080000, 0, true},          // PINNED ("always keep on this device")
      {0x10 | 0x00100000, 0, true},          // UNPINNED ("free up space")
      {0x10 | 0x400, 0x9000001A, true},      // IO_REPARSE_TAG_CLOUD: a sync root
      {0x10 | 0x400, 0x9000601A, true},      // IO_REPARSE_TAG_CLOUD_6, as OneDrive sets it
      {0x10 | 0x400, 0xA000000C, false},     // a symbolic link
      {0x10 | 0x400, 0xA0000003, false},     // a junction
      {0x10, 0x9000001A, false},             // a tag without the reparse point: none
  };
  for (const auto& c : cases) EXPECT_EQ(cloudAttributes(c.attributes, c.tag), c.cloud) << std::hex << c.attributes;
}

TEST(FolderWarnings, AFolderWithOtherFilesOrInOneDriveIsWarnedOf) {
  TempDir dir;
  const std::string folder = dir.file("Vídeos");
  ASSERT_FALSE(createDirectories(folder));
  test::setEnv("OneDrive", "");
  test::setEnv("OneDriveConsumer", "");
  test::setEnv("OneDriveCommercial", "");
  EXPECT_EQ(folderWarningText(folderFacts(folder)), "");
  EXPECT_EQ(folderWarningText(folderFacts(dir.file("não existe ainda"))), "");
  writeAll(joinPath(folder, "Zé 2026-03-03 07-59-00.mkv"), "x");
  writeAll(joinPath(folder, "Zé 2026-03-03 atividade.txt"), "x");
  EXPECT_EQ(folderWarningText(folderFacts(folder)), "");
  writeAll(joinPath(folder, "Férias 2019.mkv"), "x");
  const std::string others = "Esta pasta já tem arquivos que não são do Gravador Tavu (como “Férias 2019.mkv”). "
                             "Prefira uma pasta só para as gravações.";
  EXPECT_EQ(folderWarningText(folderFacts(folder)), others);

  // Known Folder Move puts Documents inside the OneDrive folder; the
  // environment names it.
  const std::string synced = "Esta pasta fica no OneDrive: as gravações vão sair do computador, e as que ficarem só "
                             "na nuvem não entram no limite da pasta. Prefira uma pasta fora dela, como "
                             "C:\\Gravador Tavu.";
  for (const char* variable : {"OneDrive", "OneDriveConsumer", "OneDriveCommercial"}) {
    test::setEnv(variable, dir.path());
    const FolderFacts facts = folderFacts(folder);
    EXPECT_EQ(facts.oneDrive, std::optional<std::string>(dir.path())) << variable;
    EXPECT_EQ(folderWarningText(facts), synced + "\n" + others) << variable;
    EXPECT_EQ(folderWarningText(folderFacts(joinPath(folder, "nova"))), synced) << variable;
    test::setEnv(variable, "");
  }
}

}  // namespace
}  // namespace gt
