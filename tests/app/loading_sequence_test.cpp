// The loading sequence with an empty data directory: the order of the loads, the seven loading frames,
// the text table, and the loading frame's own calls; and the read-ahead against the sequence.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "assets/file_prefetch.h"
#include "assets/show_files.h"
#include "platform/math/crt_random.h"
#include "support/app_fixture.h"
#include "support/data_dirs.h"

using testapp::AppFixture;
using testapp::On;
using testsupport::SpyDevice;
namespace fs = std::filesystem;

namespace {

// The application on the null device reading `dir`, seen through the spy.
struct NullApp {
  explicit NullApp(const std::string& dir) {
    std::string why;
    app.Open(dir, On::kNullDevice, &why);
  }
  AppFixture app;
};

// Every file of the loading sequence, in loading order, but the camera keys.
const std::vector<std::string> kLoadOrder = {
    "Data\\GFX2D\\loading.jpg",
    "char.x", "tube.x", "avion.x", "ville.x", "objet1.x", "tunel.x", "cubes.x", "city.x", "voiture.x",
    "zorb_sable.x",
    "Data\\EFFETS\\flocon1.jpg", "Data\\EFFETS\\bruit.png", "Data\\EFFETS\\scan.png", "Data\\TEXTE\\texte.png",
    "Data\\EFFETS\\layer1.jpg", "Data\\GFX2D\\zorb2.jpg", "Data\\GFX2D\\logo1.jpg", "Data\\TEXTE\\logo2.jpg",
    "Data\\EFFETS\\cercle_plein.png", "Data\\EFFETS\\GRASS.JPG", "Data\\EFFETS\\cadriage.png",
    "Data\\EFFETS\\graduation.png", "Data\\GFX2D\\titre.jpg", "Data\\EFFETS\\electro.jpg",
    "Data\\EFFETS\\goutte.png", "Data\\EFFETS\\noir.png", "Data\\EFFETS\\blanc.png", "Data\\GFX2D\\zorb1.tga",
    "Data\\EFFETS\\drapeau.tga", "Data\\GFX2D\\tete1.tga", "Data\\GFX2D\\tete2.tga", "Data\\EFFETS\\16_9.tga",
    "mouse.jpg", "barre.jpg", "tesvar.JPG", "Data\\GFX2D\\Nick_name.jpg",
    "Data\\EFFETS\\exp01.JPG", "Data\\EFFETS\\exp02.JPG", "Data\\EFFETS\\exp03.JPG", "Data\\EFFETS\\exp04.JPG",
    "Data\\EFFETS\\exp05.JPG", "Data\\EFFETS\\exp06.JPG", "Data\\EFFETS\\exp07.JPG", "Data\\EFFETS\\exp08.JPG",
    "Data\\EFFETS\\exp09.JPG", "Data\\EFFETS\\exp10.JPG", "Data\\EFFETS\\exp11.JPG", "Data\\EFFETS\\exp12.JPG",
    "Data\\EFFETS\\exp13.JPG", "Data\\EFFETS\\exp14.JPG", "Data\\EFFETS\\exp15.JPG", "Data\\EFFETS\\exp16.JPG",
};

}  // namespace

TEST(LoadingSequence, EmptyDataDirectoryListsEveryFileInLoadingOrder) {
  ASSERT_EQ(kLoadOrder.size(), 53u);
  testdirs::TempDir dir;
  NullApp t(dir.Path());
  DemoApp& app = t.app.App();
  SpyDevice& spy = t.app.Spy();
  app.CreateDeviceObjects();
  std::vector<size_t> missingAtPresent;
  spy.onPresent = [&] { missingAtPresent.push_back(app.Assets().MissingFiles().size()); };
  app.LoadShow();

  // The camera keys are the last load; their loader lists "camera.txt" when it is missing.
  std::vector<std::string> want = kLoadOrder;
  const bool cameraListed = app.Assets().MissingFiles().size() == 54;
  if (cameraListed) want.push_back("camera.txt");
  const std::vector<std::string> got(app.Assets().MissingFiles().begin(), app.Assets().MissingFiles().end());
  EXPECT_EQ(got, want);

  // Seven loading frames: after the loading picture, after each pair of meshes, after the camera keys.
  EXPECT_EQ(app.LoadingFramesPresented(), 7);
  EXPECT_EQ(missingAtPresent, (std::vector<size_t>{1, 3, 5, 7, 9, 11, want.size()}));
  EXPECT_EQ(spy.Only("BeginScene").size(), 7u);
  EXPECT_EQ(spy.Only("EndScene").size(), 7u);
  for (int s = 0; s < kTextureSlots; ++s) EXPECT_EQ(app.Assets().Texture(s), nullptr);

  // The log written afterwards numbers the same names in the same order.
  app.Assets().LogError();
  std::ifstream log(fs::path(dir.Path()) / "Error.txt", std::ios::binary);
  std::string line;
  std::getline(log, line);
  EXPECT_EQ(line, "Erreur d\xE9tecter : ");
  for (size_t i = 0; i < want.size(); ++i) {
    ASSERT_TRUE(std::getline(log, line));
    EXPECT_EQ(line, " } Chargement texture -> Fichier non trouvable .. : " + want[i] + " " + std::to_string(i + 1) + " ");
  }
  EXPECT_FALSE(std::getline(log, line));
}

TEST(LoadingSequence, TextTableIsFilledAndNeverNull) {
  testdirs::TempDir dir;
  NullApp t(dir.Path());
  DemoApp& app = t.app.App();
  app.CreateDeviceObjects();
  app.LoadShow();
  const size_t lengths[] = {10, 6, 22, 8, 11, 3, 7, 8, 9, 7, 9, 9, 5};
  for (int i = 0; i < kTextSlots; ++i) {
    SCOPED_TRACE(i);
    const char* text = app.Assets().Text(i);
    ASSERT_NE(text, nullptr);
    size_t want = 0;
    if (i < 13) want = lengths[i];
    if (i == 14) want = 15;
    if (i == 15) want = 40;
    EXPECT_EQ(std::strlen(text), want);
    for (const char* p = text; *p; ++p) EXPECT_TRUE(*p >= 32 && *p <= 126) << "the font draws printable ASCII only";
  }
}

TEST(LoadingSequence, LoadingFrameCallsAndLetterPlaces) {
  NullApp t("/nonexistent-brindle-data");
  DemoApp& app = t.app.App();
  SpyDevice& spy = t.app.Spy();
  app.CreateDeviceObjects();
  t.app.Draws();
  spy.log.clear();
  m3d::SharedRandom().SetState(1);  // draws 41, 18467, 6334, 26500, 19169, 15724
  app.DrawLoadingScreen();

  const std::vector<std::string> letter = {
      "Transform 256",     "CaptureStateBlock",  "ApplyStateBlock",    "VertexShader 0x112", "PixelShader 0",
      "Stream 0 stride 32", SpyDevice::Tss(0, 17, 2), SpyDevice::Tss(0, 16, 2), SpyDevice::Rs(22, 1),
      "Draw 4 0 2",        "ApplyStateBlock"};
  std::vector<std::string> want = {
      SpyDevice::Tss(0, 17, 0), SpyDevice::Tss(0, 16, 0),  // no filtering
      "Transform 3",            SpyDevice::Rs(137, 1),     "BeginScene",
      "Clear 3 0xff000000 1.000000 0",
      SpyDevice::Rs(27, 0),     SpyDevice::Rs(14, 1),      SpyDevice::Rs(7, 1),  // opaque
      "Material",                                                               // white
      "Material",               "Transform 256",           "Texture 0 none",     "Stream 0 stride 24",
      "VertexShader 0x142",     "Draw 4 0 2",              "Material",           // the loading picture
      SpyDevice::Rs(14, 1),     SpyDevice::Rs(7, 1),                             // depth test on
  };
  want.insert(want.end(), letter.begin(), letter.end());
  want.insert(want.end(), letter.begin(), letter.end());
  for (const char* s : {"EndScene", "Present"}) want.push_back(s);
  for (uint32_t f : {17u, 16u, 18u}) want.push_back(SpyDevice::Tss(0, f, 2));  // linear filtering
  EXPECT_EQ(spy.log, want);
  EXPECT_EQ(app.LoadingFramesPresented(), 1);

  const auto draws = t.app.Draws();
  ASSERT_EQ(draws.size(), 3u);
  // The picture: 125 units on a side at depth 108.
  const m3d::Vec3 corner = m3d::TransformCoord({250, 250, 0}, draws[0].world);
  EXPECT_FLOAT_EQ(corner.x, 62.5f);
  EXPECT_FLOAT_EQ(corner.z, 108.0f);
  // Each "Z": three draws r1, r2, r3 (mod 1001); x = r3 x 0.003 + 2, y = r2 x 0.003 + 2, z = (r1 / 1000 + 1) x 5.
  const float places[2][3] = {{2.984f, 3.347f, 5.205f}, {4.127f, 2.45f, 7.37f}};
  for (int i = 0; i < 2; ++i) {
    const float* row = draws[1 + i].world.m[3];
    EXPECT_NEAR(row[0], places[i][0], 1e-5f);
    EXPECT_NEAR(row[1], places[i][1], 1e-5f);
    EXPECT_NEAR(row[2], places[i][2], 1e-5f);
  }
}

// The read-ahead against the loading sequence itself, with and without files to read: the worker reads
// exactly the pictures and meshes the sequence asks for, in the sequence's order. No ask missed and none
// of the worker's results passed over means both orders agree up to the sequence's last ask; nothing
// left unclaimed means the worker read nothing past it.
TEST(LoadingSequence, ReadAheadReadsExactlyTheFilesTheSequenceAsksForInItsOrder) {
  using show_files::CountSteps, show_files::LoadKind;
  const int plannedFiles = CountSteps(LoadKind::kPicture) + CountSteps(LoadKind::kMesh);
  struct Case {
    const char* what;
    std::string dir;
  };
  std::vector<Case> cases = {{"no data", testdirs::NoDataDir()}};
  if (!testdirs::PackDir().empty()) cases.push_back({"the pack", testdirs::PackDir()});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto ahead = std::make_shared<FilePrefetch>(c.dir);
    ShowEnvironment env;
    env.dataDir = c.dir;
    env.prefetch = ahead;
    HeadlessShow show;
    std::string error;
    ASSERT_TRUE(show.Open(env, 60, &error, HeadlessDevice::kNull)) << error;
    EXPECT_EQ(show.App().Env().prefetch, nullptr) << "the read-ahead outlives loading";

    const FilePrefetch::Tally tally = ahead->Settle();
    EXPECT_EQ(tally.missed, 0) << "files the sequence read itself";
    EXPECT_EQ(tally.dropped, 0) << "files read ahead that the sequence passed over";
    EXPECT_EQ(tally.unclaimed, 0) << "files read ahead that the sequence never asked for";
    if (c.dir == testdirs::NoDataDir()) {
      EXPECT_EQ(tally.taken, plannedFiles);
    } else {
      // The pack's meshes name pictures of their own too, read ahead after each mesh.
      EXPECT_GT(tally.taken, plannedFiles);
    }
  }
}
