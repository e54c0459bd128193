// The start-up loading sequence and its loading frames.
//
// Everything the show reads is loaded here, once, in one fixed order, with seven loading frames in
// between; the soundtrack starts as the very last step so the show clock reads 0 when loading is over.
// The file names are constant strings: the missing-file list keeps pointers to them.
#include <iterator>

#include "app/demo_app.h"
#include "platform/math/crt_random.h"

namespace {

struct TextureFile {
  int slot;
  const char* name;
};

// The loading picture, loaded first so that every loading frame can show it.
constexpr int kLoadingSlot = 90;
constexpr char kLoadingPicture[] = "Data\\GFX2D\\loading.jpg";

// The 42 other pictures, in loading order.
constexpr TextureFile kTextureFiles[] = {
    {0, "Data\\EFFETS\\flocon1.jpg"},       {1, "Data\\EFFETS\\bruit.png"},
    {2, "Data\\EFFETS\\scan.png"},          {3, "Data\\TEXTE\\texte.png"},
    {4, "Data\\EFFETS\\layer1.jpg"},        {5, "Data\\GFX2D\\zorb2.jpg"},
    {6, "Data\\GFX2D\\logo1.jpg"},          {7, "Data\\TEXTE\\logo2.jpg"},
    {8, "Data\\EFFETS\\cercle_plein.png"},  {9, "Data\\EFFETS\\GRASS.JPG"},
    {10, "Data\\EFFETS\\cadriage.png"},     {11, "Data\\EFFETS\\graduation.png"},
    {12, "Data\\GFX2D\\titre.jpg"},         {13, "Data\\EFFETS\\electro.jpg"},
    {14, "Data\\EFFETS\\goutte.png"},       {17, "Data\\EFFETS\\noir.png"},
    {18, "Data\\EFFETS\\blanc.png"},        {19, "Data\\GFX2D\\zorb1.tga"},
    {20, "Data\\EFFETS\\drapeau.tga"},      {21, "Data\\GFX2D\\tete1.tga"},
    {22, "Data\\GFX2D\\tete2.tga"},         {23, "Data\\EFFETS\\16_9.tga"},
    {80, "mouse.jpg"},                      {81, "barre.jpg"},
    {82, "tesvar.JPG"},                     {85, "Data\\GFX2D\\Nick_name.jpg"},
    {50, "Data\\EFFETS\\exp01.JPG"},        {51, "Data\\EFFETS\\exp02.JPG"},
    {52, "Data\\EFFETS\\exp03.JPG"},        {53, "Data\\EFFETS\\exp04.JPG"},
    {54, "Data\\EFFETS\\exp05.JPG"},        {55, "Data\\EFFETS\\exp06.JPG"},
    {56, "Data\\EFFETS\\exp07.JPG"},        {57, "Data\\EFFETS\\exp08.JPG"},
    {58, "Data\\EFFETS\\exp09.JPG"},        {59, "Data\\EFFETS\\exp10.JPG"},
    {60, "Data\\EFFETS\\exp11.JPG"},        {61, "Data\\EFFETS\\exp12.JPG"},
    {62, "Data\\EFFETS\\exp13.JPG"},        {63, "Data\\EFFETS\\exp14.JPG"},
    {64, "Data\\EFFETS\\exp15.JPG"},        {65, "Data\\EFFETS\\exp16.JPG"},
};
static_assert(sizeof kTextureFiles / sizeof kTextureFiles[0] == 42);

struct MeshFile {
  int slot;
  const char* name;
};

// Meshes in loading order, a loading frame after each pair. Slot 7 is never loaded.
constexpr MeshFile kMeshFiles[] = {
    {0, "char.x"},  {1, "tube.x"},  {2, "avion.x"},   {3, "ville.x"},     {4, "objet1.x"},
    {5, "tunel.x"}, {6, "cubes.x"}, {8, "city.x"},    {9, "voiture.x"},   {10, "zorb_sable.x"},
};

constexpr char kCameraFile[] = "camera.txt";
constexpr char kSoundtrackFile[] = "Data\\ZIC\\TSV_Kovalo.mp3";

// Greetings shown by scene 4: thirteen (invented) group names, then two closing lines.
constexpr const char* kGreetings[] = {
    "Pixel Moss",              // 10
    "Quorix",                  // 6
    "Copper Lantern Society",  // 22
    "Nullwick",                // 8
    "Tin Orchard",             // 11
    "Qyo",                     // 3
    "Bitfern",                 // 7
    "Glimfold",                // 8
    "Raster Ox",               // 9
    "Hexmoth",                 // 7
    "Salt Loop",               // 9
    "Mirrorbug",               // 9
    "Zeffo",                   // 5
};
constexpr char kClosingShort[] = "Thanks for all!";                           // 15
constexpr char kClosingLong[] = "See you all at the next party, bye bye!!";  // 40

// A random value 0..1000 from the shared sequence, as a fraction 0..1.
float RandomThousandth() { return static_cast<float>(m3d::Rand() % 1001) * 0.001f; }

}  // namespace

void DemoApp::LoadShow() {
  ClearFrame(0);
  LoadTexture(kLoadingPicture, kLoadingSlot);
  DrawLoadingScreen();

  for (size_t i = 0; i < std::size(kMeshFiles); i += 2) {
    LoadMesh(kMeshFiles[i].slot, kMeshFiles[i].name);
    LoadMesh(kMeshFiles[i + 1].slot, kMeshFiles[i + 1].name);
    DrawLoadingScreen();
  }

  for (const TextureFile& t : kTextureFiles) LoadTexture(t.name, t.slot);

  LoadCameraPaths(kCameraFile);
  DrawLoadingScreen();  // the seventh and last loading frame

  textTable.fill("");
  for (size_t i = 0; i < std::size(kGreetings); ++i) textTable[i] = kGreetings[i];
  textTable[14] = kClosingShort;
  textTable[15] = kClosingLong;

  SpawnLoadingParticles();
  StartSoundtrack(kSoundtrackFile);
}

void DemoApp::DrawLoadingScreen() {
  UseNoFiltering();
  SetProjection(60);
  device.SetRenderState(gpu::RS_LIGHTING, 1);
  device.BeginScene();
  ClearFrame(0);
  UseOpaque();
  SetMaterialColor(1, 1, 1);
  // 125 units on a side, 108 units in front of the (identity) view: it just fills the frame.
  DrawQuad(kLoadingSlot, 0, 0, 108, 0, 0, 0, 1, 0.25f, 1, 1, 1);
  SetDepthTest(true);
  for (int i = 0; i < 2; ++i) {
    // Drawn in the order r1, r2, r3; x takes r3, y r2, z r1.
    const float r1 = RandomThousandth();
    const float r2 = RandomThousandth();
    const float r3 = RandomThousandth();
    Draw3DText(r3 * 3 + 2, r2 * 3 + 2, (r1 + 1) * 5, 0, 0, 0, "Z");
  }
  device.EndScene();
  device.Present();
  ++loadingFramesPresented;
  UseLinearFiltering();
}

void DemoApp::SpawnLoadingParticles() {
  // Particles 0..19999 over the square -1000..1000 in x and z at height 1000, floor 0, size 1.5,
  // falling 0.02 per step.
  SpawnParticles(0, 20000, 0, 1000, 0, 1000, 1000, 0, 1.5f, 0.02f);
}
