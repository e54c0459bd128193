// The show's files, the slots they load into, and the texts of the text table.
//
// Scenes and the toolkit name slots, never files: every slot they draw has its name here, beside the
// file the loading plan (below) puts in it. The file names are constant strings, written as the show
// spells them ('\' separators, exact case); the missing-file list keeps pointers to them.
#pragma once

#include <cstddef>

namespace slots {

// Texture slots. Slots 15, 16, 24..49, 66..79, 83, 84, 86..89 and 91..179 are never loaded.
enum : int {
  kFlake = 0,             // Data\EFFETS\flocon1.jpg
  kNoise = 1,             // Data\EFFETS\bruit.png
  kScan = 2,              // Data\EFFETS\scan.png
  kTextColumn = 3,        // Data\TEXTE\texte.png
  kLayer = 4,             // Data\EFFETS\layer1.jpg (loaded, never drawn)
  kZorb2Picture = 5,      // Data\GFX2D\zorb2.jpg
  kFirstLogo = 6,         // Data\GFX2D\logo1.jpg
  kSecondLogo = 7,        // Data\TEXTE\logo2.jpg
  kFullCircle = 8,        // Data\EFFETS\cercle_plein.png (loaded, never drawn)
  kGrass = 9,             // Data\EFFETS\GRASS.JPG
  kGrid = 10,             // Data\EFFETS\cadriage.png
  kGraduation = 11,       // Data\EFFETS\graduation.png
  kTitle = 12,            // Data\GFX2D\titre.jpg
  kElectro = 13,          // Data\EFFETS\electro.jpg
  kDrop = 14,             // Data\EFFETS\goutte.png (loaded, never drawn)
  kBlack = 17,            // Data\EFFETS\noir.png (loaded, never drawn)
  kWhite = 18,            // Data\EFFETS\blanc.png: the fading clear, flashes, Scene 7's end walls
  kZorb1Picture = 19,     // Data\GFX2D\zorb1.tga
  kFlag = 20,             // Data\EFFETS\drapeau.tga
  kFirstHead = 21,        // Data\GFX2D\tete1.tga
  kSecondHead = 22,       // Data\GFX2D\tete2.tga
  kLetterbox = 23,        // Data\EFFETS\16_9.tga: the overlay over every frame from 31000 ms
  kFirstExplosion = 50,   // Data\EFFETS\exp01.JPG .. exp16.JPG in slots 50 .. 65
  kMouse = 80,            // mouse.jpg (loaded, never drawn)
  kBar = 81,              // barre.jpg (loaded, never drawn)
  kTesvar = 82,           // tesvar.JPG (loaded, never drawn)
  kNickName = 85,         // Data\GFX2D\Nick_name.jpg
  kLoading = 90,          // Data\GFX2D\loading.jpg: the loading frames
};

// Mesh slots. Slot 7 is never loaded.
enum : int {
  kCharMesh = 0,        // char.x
  kTubeMesh = 1,        // tube.x
  kAircraftMesh = 2,    // avion.x
  kTownMesh = 3,        // ville.x
  kObjectMesh = 4,      // objet1.x
  kTunnelMesh = 5,      // tunel.x
  kCubesMesh = 6,       // cubes.x
  kCityMesh = 8,        // city.x
  kCarMesh = 9,         // voiture.x
  kSandFigureMesh = 10, // zorb_sable.x
};

}  // namespace slots

namespace show_files {

// The loading plan: every step of the loading sequence that reads a file, and the loading frames between
// them, in the order the sequence takes them. The sequence (app/loading.cpp) runs it row by row; the
// read-ahead (assets/file_prefetch.cpp) reads its pictures and meshes in the same order; nothing else
// writes the order down. The sequence's own steps around it: before, the frame cleared to black (1);
// after, the text table (12), the rain (13) and the soundtrack started last of all (14).
enum class LoadKind {
  kPicture,       // LoadTexture(slot, file)
  kMesh,          // LoadMesh(slot, file): the mesh, then the pictures its materials name
  kCameraKeys,    // LoadCameraPaths(file) (small text: not read ahead)
  kLoadingFrame,  // DrawLoadingScreen()
};

struct LoadStep {
  LoadKind kind;
  int slot = -1;               // the texture or mesh slot; -1 for the camera keys and the loading frames
  const char* file = nullptr;  // null for a loading frame
};

constexpr LoadStep Picture(int slot, const char* file) { return {LoadKind::kPicture, slot, file}; }
constexpr LoadStep Mesh(int slot, const char* file) { return {LoadKind::kMesh, slot, file}; }
constexpr LoadStep CameraKeys(const char* file) { return {LoadKind::kCameraKeys, -1, file}; }
inline constexpr LoadStep kLoadingFrame{LoadKind::kLoadingFrame};

// Rows numbered by the steps of the loading sequence they make.
inline constexpr LoadStep kLoadingPlan[] = {
    // 2, 3: the loading picture first, so that every loading frame can show it.
    Picture(slots::kLoading, "Data\\GFX2D\\loading.jpg"),
    kLoadingFrame,
    // 4 to 8: the meshes, a loading frame after each pair.
    Mesh(slots::kCharMesh, "char.x"), Mesh(slots::kTubeMesh, "tube.x"), kLoadingFrame,
    Mesh(slots::kAircraftMesh, "avion.x"), Mesh(slots::kTownMesh, "ville.x"), kLoadingFrame,
    Mesh(slots::kObjectMesh, "objet1.x"), Mesh(slots::kTunnelMesh, "tunel.x"), kLoadingFrame,
    Mesh(slots::kCubesMesh, "cubes.x"), Mesh(slots::kCityMesh, "city.x"), kLoadingFrame,
    Mesh(slots::kCarMesh, "voiture.x"), Mesh(slots::kSandFigureMesh, "zorb_sable.x"), kLoadingFrame,
    // 9: the 42 other pictures, slots 0..14, 17..23, 80, 81, 82, 85, 50..65, no loading frame between.
    Picture(slots::kFlake, "Data\\EFFETS\\flocon1.jpg"),
    Picture(slots::kNoise, "Data\\EFFETS\\bruit.png"),
    Picture(slots::kScan, "Data\\EFFETS\\scan.png"),
    Picture(slots::kTextColumn, "Data\\TEXTE\\texte.png"),
    Picture(slots::kLayer, "Data\\EFFETS\\layer1.jpg"),
    Picture(slots::kZorb2Picture, "Data\\GFX2D\\zorb2.jpg"),
    Picture(slots::kFirstLogo, "Data\\GFX2D\\logo1.jpg"),
    Picture(slots::kSecondLogo, "Data\\TEXTE\\logo2.jpg"),
    Picture(slots::kFullCircle, "Data\\EFFETS\\cercle_plein.png"),
    Picture(slots::kGrass, "Data\\EFFETS\\GRASS.JPG"),
    Picture(slots::kGrid, "Data\\EFFETS\\cadriage.png"),
    Picture(slots::kGraduation, "Data\\EFFETS\\graduation.png"),
    Picture(slots::kTitle, "Data\\GFX2D\\titre.jpg"),
    Picture(slots::kElectro, "Data\\EFFETS\\electro.jpg"),
    Picture(slots::kDrop, "Data\\EFFETS\\goutte.png"),
    Picture(slots::kBlack, "Data\\EFFETS\\noir.png"),
    Picture(slots::kWhite, "Data\\EFFETS\\blanc.png"),
    Picture(slots::kZorb1Picture, "Data\\GFX2D\\zorb1.tga"),
    Picture(slots::kFlag, "Data\\EFFETS\\drapeau.tga"),
    Picture(slots::kFirstHead, "Data\\GFX2D\\tete1.tga"),
    Picture(slots::kSecondHead, "Data\\GFX2D\\tete2.tga"),
    Picture(slots::kLetterbox, "Data\\EFFETS\\16_9.tga"),
    Picture(slots::kMouse, "mouse.jpg"),
    Picture(slots::kBar, "barre.jpg"),
    Picture(slots::kTesvar, "tesvar.JPG"),
    Picture(slots::kNickName, "Data\\GFX2D\\Nick_name.jpg"),
    Picture(slots::kFirstExplosion + 0, "Data\\EFFETS\\exp01.JPG"),
    Picture(slots::kFirstExplosion + 1, "Data\\EFFETS\\exp02.JPG"),
    Picture(slots::kFirstExplosion + 2, "Data\\EFFETS\\exp03.JPG"),
    Picture(slots::kFirstExplosion + 3, "Data\\EFFETS\\exp04.JPG"),
    Picture(slots::kFirstExplosion + 4, "Data\\EFFETS\\exp05.JPG"),
    Picture(slots::kFirstExplosion + 5, "Data\\EFFETS\\exp06.JPG"),
    Picture(slots::kFirstExplosion + 6, "Data\\EFFETS\\exp07.JPG"),
    Picture(slots::kFirstExplosion + 7, "Data\\EFFETS\\exp08.JPG"),
    Picture(slots::kFirstExplosion + 8, "Data\\EFFETS\\exp09.JPG"),
    Picture(slots::kFirstExplosion + 9, "Data\\EFFETS\\exp10.JPG"),
    Picture(slots::kFirstExplosion + 10, "Data\\EFFETS\\exp11.JPG"),
    Picture(slots::kFirstExplosion + 11, "Data\\EFFETS\\exp12.JPG"),
    Picture(slots::kFirstExplosion + 12, "Data\\EFFETS\\exp13.JPG"),
    Picture(slots::kFirstExplosion + 13, "Data\\EFFETS\\exp14.JPG"),
    Picture(slots::kFirstExplosion + 14, "Data\\EFFETS\\exp15.JPG"),
    Picture(slots::kFirstExplosion + 15, "Data\\EFFETS\\exp16.JPG"),
    // 10, 11: the camera keys, then the seventh and last loading frame.
    CameraKeys("camera.txt"),
    kLoadingFrame,
};

// How many steps of the plan are of `kind`.
constexpr int CountSteps(LoadKind kind) {
  int n = 0;
  for (const LoadStep& step : kLoadingPlan) n += step.kind == kind ? 1 : 0;
  return n;
}
static_assert(CountSteps(LoadKind::kPicture) == 43 && CountSteps(LoadKind::kMesh) == 10);
static_assert(CountSteps(LoadKind::kCameraKeys) == 1 && CountSteps(LoadKind::kLoadingFrame) == 7);
static_assert(kLoadingPlan[0].kind == LoadKind::kPicture && kLoadingPlan[0].slot == slots::kLoading,
              "every loading frame shows the loading picture");

// Not in the plan: the loading sequence starts the soundtrack as its very last step, after steps that
// read no file.
inline constexpr char kSoundtrackFile[] = "Data\\ZIC\\TSV_Kovalo.mp3";

// The text table: the greetings Scene 4 turns on its wheel, thirteen (invented) group names in entries
// 0..12, then two closing lines in entries 14 and 15. Printable ASCII only (the font draws no other).
inline constexpr const char* kGreetings[] = {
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
struct TextEntry {
  int index;
  const char* text;
};
inline constexpr TextEntry kClosingLines[] = {
    {14, "Thanks for all!"},                           // 15
    {15, "See you all at the next party, bye bye!!"},  // 40
};

}  // namespace show_files
