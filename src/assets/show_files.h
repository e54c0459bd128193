// The show's files, the slots they load into, and the texts of the text table.
//
// Scenes and the toolkit name slots, never files: every slot they draw has its name here, beside the
// file the loading table puts in it. The file names are constant strings, written as the show spells
// them ('\' separators, exact case); the missing-file list keeps pointers to them.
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

struct SlotFile {
  int slot;
  const char* name;
};

// The loading picture, loaded first so that every loading frame can show it.
inline constexpr SlotFile kLoadingPicture{slots::kLoading, "Data\\GFX2D\\loading.jpg"};

// The 42 other pictures, in loading order.
inline constexpr SlotFile kTextureFiles[] = {
    {slots::kFlake, "Data\\EFFETS\\flocon1.jpg"},          {slots::kNoise, "Data\\EFFETS\\bruit.png"},
    {slots::kScan, "Data\\EFFETS\\scan.png"},              {slots::kTextColumn, "Data\\TEXTE\\texte.png"},
    {slots::kLayer, "Data\\EFFETS\\layer1.jpg"},           {slots::kZorb2Picture, "Data\\GFX2D\\zorb2.jpg"},
    {slots::kFirstLogo, "Data\\GFX2D\\logo1.jpg"},         {slots::kSecondLogo, "Data\\TEXTE\\logo2.jpg"},
    {slots::kFullCircle, "Data\\EFFETS\\cercle_plein.png"}, {slots::kGrass, "Data\\EFFETS\\GRASS.JPG"},
    {slots::kGrid, "Data\\EFFETS\\cadriage.png"},          {slots::kGraduation, "Data\\EFFETS\\graduation.png"},
    {slots::kTitle, "Data\\GFX2D\\titre.jpg"},             {slots::kElectro, "Data\\EFFETS\\electro.jpg"},
    {slots::kDrop, "Data\\EFFETS\\goutte.png"},            {slots::kBlack, "Data\\EFFETS\\noir.png"},
    {slots::kWhite, "Data\\EFFETS\\blanc.png"},            {slots::kZorb1Picture, "Data\\GFX2D\\zorb1.tga"},
    {slots::kFlag, "Data\\EFFETS\\drapeau.tga"},           {slots::kFirstHead, "Data\\GFX2D\\tete1.tga"},
    {slots::kSecondHead, "Data\\GFX2D\\tete2.tga"},        {slots::kLetterbox, "Data\\EFFETS\\16_9.tga"},
    {slots::kMouse, "mouse.jpg"},                          {slots::kBar, "barre.jpg"},
    {slots::kTesvar, "tesvar.JPG"},                        {slots::kNickName, "Data\\GFX2D\\Nick_name.jpg"},
    {slots::kFirstExplosion + 0, "Data\\EFFETS\\exp01.JPG"},  {slots::kFirstExplosion + 1, "Data\\EFFETS\\exp02.JPG"},
    {slots::kFirstExplosion + 2, "Data\\EFFETS\\exp03.JPG"},  {slots::kFirstExplosion + 3, "Data\\EFFETS\\exp04.JPG"},
    {slots::kFirstExplosion + 4, "Data\\EFFETS\\exp05.JPG"},  {slots::kFirstExplosion + 5, "Data\\EFFETS\\exp06.JPG"},
    {slots::kFirstExplosion + 6, "Data\\EFFETS\\exp07.JPG"},  {slots::kFirstExplosion + 7, "Data\\EFFETS\\exp08.JPG"},
    {slots::kFirstExplosion + 8, "Data\\EFFETS\\exp09.JPG"},  {slots::kFirstExplosion + 9, "Data\\EFFETS\\exp10.JPG"},
    {slots::kFirstExplosion + 10, "Data\\EFFETS\\exp11.JPG"}, {slots::kFirstExplosion + 11, "Data\\EFFETS\\exp12.JPG"},
    {slots::kFirstExplosion + 12, "Data\\EFFETS\\exp13.JPG"}, {slots::kFirstExplosion + 13, "Data\\EFFETS\\exp14.JPG"},
    {slots::kFirstExplosion + 14, "Data\\EFFETS\\exp15.JPG"}, {slots::kFirstExplosion + 15, "Data\\EFFETS\\exp16.JPG"},
};
static_assert(sizeof kTextureFiles / sizeof kTextureFiles[0] == 42);

// Meshes in loading order, a loading frame after each pair.
inline constexpr SlotFile kMeshFiles[] = {
    {slots::kCharMesh, "char.x"},      {slots::kTubeMesh, "tube.x"},  {slots::kAircraftMesh, "avion.x"},
    {slots::kTownMesh, "ville.x"},     {slots::kObjectMesh, "objet1.x"}, {slots::kTunnelMesh, "tunel.x"},
    {slots::kCubesMesh, "cubes.x"},    {slots::kCityMesh, "city.x"},  {slots::kCarMesh, "voiture.x"},
    {slots::kSandFigureMesh, "zorb_sable.x"},
};
static_assert(sizeof kMeshFiles / sizeof kMeshFiles[0] % 2 == 0, "meshes load in pairs");

inline constexpr char kCameraFile[] = "camera.txt";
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
