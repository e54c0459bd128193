// The device's names, each written once: the render states and the texture stage states with their
// numbers, their names as reports print them, their defaults and the values the device draws as asked;
// and the sets of values those states take, each value with its number and whether it is drawn.
//
// Every list is an X-macro: it takes the name of a macro and calls it once per row. device.h expands
// them into its enums; device_state.cpp into the name tables, the defaults of a new device and the
// check of the values a caller sets. The numbers are the ones the show's code passes, and the ones
// draw records, the reference pictures and the tests are made of: never renumber a row.
#pragma once

// ---- value sets ----
// Row: X(set prefix, name, number, use). The enumerator is prefix_name. `use` is kDrawn for a value the
// device draws as asked, kStored for one it only stores (reported once, see UnsupportedStatesSeen).

#define GPU_BOOL_VALUES(X) \
  X(BOOL, FALSE, 0, kDrawn) \
  X(BOOL, TRUE, 1, kDrawn)

#define GPU_ZBUFFER_VALUES(X) \
  X(ZB, FALSE, 0, kDrawn)     \
  X(ZB, TRUE, 1, kDrawn)      \
  X(ZB, USEW, 2, kStored)

#define GPU_FILL_MODES(X)       \
  X(FILL, POINT, 1, kDrawn)     \
  X(FILL, WIREFRAME, 2, kDrawn) \
  X(FILL, SOLID, 3, kDrawn)

#define GPU_SHADE_MODES(X)      \
  X(SHADE, FLAT, 1, kDrawn)     \
  X(SHADE, GOURAUD, 2, kDrawn)  \
  X(SHADE, PHONG, 3, kDrawn) /* drawn as GOURAUD, as the original platform draws it */

#define GPU_CULL_MODES(X)  \
  X(CULL, NONE, 1, kDrawn) \
  X(CULL, CW, 2, kDrawn)   \
  X(CULL, CCW, 3, kDrawn)

#define GPU_BLEND_FACTORS(X)          \
  X(BLEND, ZERO, 1, kDrawn)           \
  X(BLEND, ONE, 2, kDrawn)            \
  X(BLEND, SRCCOLOR, 3, kDrawn)       \
  X(BLEND, INVSRCCOLOR, 4, kDrawn)    \
  X(BLEND, SRCALPHA, 5, kDrawn)       \
  X(BLEND, INVSRCALPHA, 6, kDrawn)    \
  X(BLEND, DESTALPHA, 7, kDrawn)      \
  X(BLEND, INVDESTALPHA, 8, kDrawn)   \
  X(BLEND, DESTCOLOR, 9, kDrawn)      \
  X(BLEND, INVDESTCOLOR, 10, kDrawn)  \
  X(BLEND, SRCALPHASAT, 11, kStored) /* sent as OpenGL's saturate factor, never compared with */ \
                                     /* the original's pictures */

#define GPU_BLEND_OPS(X)              \
  X(BLENDOP, ADD, 1, kDrawn)          \
  X(BLENDOP, SUBTRACT, 2, kDrawn)     \
  X(BLENDOP, REVSUBTRACT, 3, kDrawn)  \
  X(BLENDOP, MIN, 4, kDrawn)          \
  X(BLENDOP, MAX, 5, kDrawn)

#define GPU_COMPARE_FUNCS(X)         \
  X(CMP, NEVER, 1, kDrawn)           \
  X(CMP, LESS, 2, kDrawn)            \
  X(CMP, EQUAL, 3, kDrawn)           \
  X(CMP, LESSEQUAL, 4, kDrawn)       \
  X(CMP, GREATER, 5, kDrawn)         \
  X(CMP, NOTEQUAL, 6, kDrawn)        \
  X(CMP, GREATEREQUAL, 7, kDrawn)    \
  X(CMP, ALWAYS, 8, kDrawn)

#define GPU_FOG_MODES(X)        \
  X(FOG, NONE, 0, kDrawn)       \
  X(FOG, EXP, 1, kStored)       \
  X(FOG, EXP2, 2, kStored)      \
  X(FOG, LINEAR, 3, kDrawn)

// Where lighting takes a material colour from: the material, the vertex's diffuse colour (COLOR1) or
// its specular colour (COLOR2).
#define GPU_MATERIAL_SOURCES(X)    \
  X(MCS, MATERIAL, 0, kDrawn)      \
  X(MCS, COLOR1, 1, kDrawn)        \
  X(MCS, COLOR2, 2, kDrawn)

// Stencil operations: there is no stencil buffer, so every stencil state is stored only; KEEP is the
// default of three of them.
#define GPU_STENCIL_OPS(X) \
  X(STENCILOP, KEEP, 1, kStored)

// COLORWRITEENABLE is a mask of these bits. The frame's alpha always reads 1, whatever its bit says.
#define GPU_COLOR_WRITE_BITS(X)     \
  X(COLORWRITE, RED, 1, kDrawn)     \
  X(COLORWRITE, GREEN, 2, kDrawn)   \
  X(COLORWRITE, BLUE, 4, kDrawn)    \
  X(COLORWRITE, ALPHA, 8, kDrawn)

// Stage operations (COLOROP, ALPHAOP).
#define GPU_TEXTURE_OPS(X)        \
  X(TOP, DISABLE, 1, kDrawn)      \
  X(TOP, SELECTARG1, 2, kDrawn)   \
  X(TOP, SELECTARG2, 3, kDrawn)   \
  X(TOP, MODULATE, 4, kDrawn)

// Stage arguments (COLORARG1/2, ALPHAARG1/2). The low four bits pick the argument (TA_SELECTMASK); the
// bits above them are modifiers, which are stored only.
#define GPU_TEXTURE_ARGS(X)     \
  X(TA, DIFFUSE, 0, kDrawn)     \
  X(TA, CURRENT, 1, kDrawn)     \
  X(TA, TEXTURE, 2, kDrawn)     \
  X(TA, TFACTOR, 3, kDrawn)

// MAGFILTER, MINFILTER, MIPFILTER. Filters past LINEAR are stored only and blend as LINEAR does.
#define GPU_TEXTURE_FILTERS(X)  \
  X(TEXF, NONE, 0, kDrawn)      \
  X(TEXF, POINT, 1, kDrawn)     \
  X(TEXF, LINEAR, 2, kDrawn)

#define GPU_TEXTURE_ADDRESSES(X)          \
  X(TADDRESS, WRAP, 1, kDrawn)            \
  X(TADDRESS, MIRROR, 2, kDrawn)          \
  X(TADDRESS, CLAMP, 3, kDrawn)           \
  X(TADDRESS, BORDER, 4, kStored)         \
  X(TADDRESS, MIRRORONCE, 5, kStored) /* drawn as CLAMP */

// TEXTURETRANSFORMFLAGS: off, or the texture transform applied to two coordinates.
#define GPU_TEXTURE_TRANSFORM_FLAGS(X) \
  X(TTFF, DISABLE, 0, kDrawn)          \
  X(TTFF, COUNT2, 2, kDrawn)

// Every value set, as X(set, list): `set` names it in the state rows below.
#define GPU_VALUE_SETS(X)                          \
  X(Bool, GPU_BOOL_VALUES)                         \
  X(ZBuffer, GPU_ZBUFFER_VALUES)                   \
  X(FillMode, GPU_FILL_MODES)                      \
  X(ShadeMode, GPU_SHADE_MODES)                    \
  X(CullMode, GPU_CULL_MODES)                      \
  X(BlendFactor, GPU_BLEND_FACTORS)                \
  X(BlendOp, GPU_BLEND_OPS)                        \
  X(CompareFunc, GPU_COMPARE_FUNCS)                \
  X(FogMode, GPU_FOG_MODES)                        \
  X(MaterialSource, GPU_MATERIAL_SOURCES)          \
  X(StencilOp, GPU_STENCIL_OPS)                    \
  X(ColorWriteBits, GPU_COLOR_WRITE_BITS)          \
  X(TextureOp, GPU_TEXTURE_OPS)                    \
  X(TextureArg, GPU_TEXTURE_ARGS)                  \
  X(TextureFilter, GPU_TEXTURE_FILTERS)            \
  X(TextureAddress, GPU_TEXTURE_ADDRESSES)         \
  X(TextureTransform, GPU_TEXTURE_TRANSFORM_FLAGS)

// ---- render states ----
// Row: X(name, number, default, values). The enumerator is RS_name; reports print the name. `default`
// is the value of a new device. `values` says which values are drawn as asked: a value set above (its
// kDrawn values), AnyValue (every value: a number, a colour, a mask, or a state that cannot change
// the picture) or DefaultOnly (only the default; the state's other values are stored only). A number
// without a row defaults to 0, is drawn only at 0 and is reported as #number.
#define GPU_RENDER_STATES(X)                                                                       \
  X(ZENABLE, 7, ZB_TRUE, ZBuffer) /* the show's device is made with an automatic depth buffer */  \
  X(FILLMODE, 8, FILL_SOLID, FillMode)                                                             \
  X(SHADEMODE, 9, SHADE_GOURAUD, ShadeMode)                                                        \
  X(LINEPATTERN, 10, 0, DefaultOnly)                                                               \
  X(ZWRITEENABLE, 14, BOOL_TRUE, Bool)                                                             \
  X(ALPHATESTENABLE, 15, BOOL_FALSE, Bool)                                                         \
  X(LASTPIXEL, 16, BOOL_TRUE, DefaultOnly)                                                         \
  X(SRCBLEND, 19, BLEND_ONE, BlendFactor)                                                          \
  X(DESTBLEND, 20, BLEND_ZERO, BlendFactor)                                                        \
  X(CULLMODE, 22, CULL_CCW, CullMode)                                                              \
  X(ZFUNC, 23, CMP_LESSEQUAL, CompareFunc)                                                         \
  X(ALPHAREF, 24, 0, AnyValue)                                                                     \
  X(ALPHAFUNC, 25, CMP_ALWAYS, CompareFunc)                                                        \
  X(DITHERENABLE, 26, BOOL_FALSE, AnyValue) /* the frame is 8 bits per channel either way */       \
  X(ALPHABLENDENABLE, 27, BOOL_FALSE, Bool)                                                        \
  X(FOGENABLE, 28, BOOL_FALSE, Bool)                                                               \
  X(SPECULARENABLE, 29, BOOL_FALSE, DefaultOnly)                                                   \
  X(ZVISIBLE, 30, 0, DefaultOnly)                                                                  \
  X(FOGCOLOR, 34, 0, AnyValue)                                                                     \
  X(FOGTABLEMODE, 35, FOG_NONE, FogMode)                                                           \
  X(FOGSTART, 36, FloatToBits(0.0f), AnyValue)                                                     \
  X(FOGEND, 37, FloatToBits(1.0f), AnyValue)                                                       \
  X(FOGDENSITY, 38, FloatToBits(1.0f), AnyValue) /* read only by the exponential modes */         \
  X(EDGEANTIALIAS, 40, BOOL_FALSE, DefaultOnly)                                                    \
  X(ZBIAS, 47, 0, DefaultOnly)                                                                     \
  X(RANGEFOGENABLE, 48, BOOL_FALSE, Bool)                                                          \
  X(STENCILENABLE, 52, BOOL_FALSE, DefaultOnly)                                                    \
  X(STENCILFAIL, 53, STENCILOP_KEEP, AnyValue) /* the stencil states below act only while */       \
  X(STENCILZFAIL, 54, STENCILOP_KEEP, AnyValue) /* STENCILENABLE is on, which is reported */      \
  X(STENCILPASS, 55, STENCILOP_KEEP, AnyValue)                                                     \
  X(STENCILFUNC, 56, CMP_ALWAYS, AnyValue)                                                         \
  X(STENCILREF, 57, 0, AnyValue)                                                                   \
  X(STENCILMASK, 58, 0xFFFFFFFFu, AnyValue)                                                        \
  X(STENCILWRITEMASK, 59, 0xFFFFFFFFu, AnyValue)                                                   \
  X(TEXTUREFACTOR, 60, 0xFFFFFFFFu, AnyValue)                                                      \
  X(CLIPPING, 136, BOOL_TRUE, Bool)                                                                \
  X(LIGHTING, 137, BOOL_TRUE, Bool)                                                                \
  X(AMBIENT, 139, 0, AnyValue)                                                                     \
  X(FOGVERTEXMODE, 140, FOG_NONE, FogMode)                                                         \
  X(COLORVERTEX, 141, BOOL_TRUE, Bool)                                                             \
  X(LOCALVIEWER, 142, BOOL_TRUE, AnyValue) /* read only by specular lighting */                   \
  X(NORMALIZENORMALS, 143, BOOL_FALSE, Bool)                                                       \
  X(DIFFUSEMATERIALSOURCE, 145, MCS_COLOR1, MaterialSource)                                        \
  X(SPECULARMATERIALSOURCE, 146, MCS_COLOR2, AnyValue) /* likewise */                              \
  X(AMBIENTMATERIALSOURCE, 147, MCS_MATERIAL, MaterialSource)                                      \
  X(EMISSIVEMATERIALSOURCE, 148, MCS_MATERIAL, MaterialSource)                                     \
  X(VERTEXBLEND, 151, 0, DefaultOnly)                                                              \
  X(CLIPPLANEENABLE, 152, 0, DefaultOnly)                                                          \
  X(SOFTWAREVERTEXPROCESSING, 153, BOOL_FALSE, AnyValue)                                           \
  X(POINTSIZE, 154, FloatToBits(1.0f), DefaultOnly)                                                \
  X(POINTSIZE_MIN, 155, FloatToBits(1.0f), DefaultOnly)                                            \
  X(POINTSPRITEENABLE, 156, BOOL_FALSE, DefaultOnly)                                               \
  X(POINTSCALEENABLE, 157, BOOL_FALSE, DefaultOnly)                                                \
  X(POINTSCALE_A, 158, FloatToBits(1.0f), DefaultOnly)                                             \
  X(POINTSCALE_B, 159, 0, DefaultOnly)                                                             \
  X(POINTSCALE_C, 160, 0, DefaultOnly)                                                             \
  X(MULTISAMPLEANTIALIAS, 161, BOOL_TRUE, Bool)                                                    \
  X(MULTISAMPLEMASK, 162, 0xFFFFFFFFu, AnyValue)                                                   \
  X(PATCHEDGESTYLE, 163, 0, DefaultOnly)                                                           \
  X(PATCHSEGMENTS, 164, FloatToBits(1.0f), DefaultOnly)                                            \
  X(DEBUGMONITORTOKEN, 165, 0, AnyValue)                                                           \
  X(POINTSIZE_MAX, 166, FloatToBits(64.0f), DefaultOnly)                                           \
  X(INDEXEDVERTEXBLENDENABLE, 167, BOOL_FALSE, DefaultOnly)                                        \
  X(COLORWRITEENABLE, 168, COLORWRITE_RED | COLORWRITE_GREEN | COLORWRITE_BLUE | COLORWRITE_ALPHA, \
    AnyValue)                                                                                      \
  X(TWEENFACTOR, 170, 0, DefaultOnly)                                                              \
  X(BLENDOP, 171, BLENDOP_ADD, BlendOp)

// ---- texture stage states ----
// Row: X(name, number, default at stage 0, default at later stages, values at stage 0, values at later
// stages). The enumerator is TSS_name. Only stage 0 is drawn, so a later stage draws as asked while it
// stays disabled: its operations DefaultOnly (DISABLE), everything else AnyValue. A later stage's
// default may name `stage`, the stage's number. A number without a row defaults to 0 and is drawn only
// at 0 on stage 0, any value on later stages.
#define GPU_STAGE_STATES(X)                                                                         \
  X(COLOROP, 1, TOP_MODULATE, TOP_DISABLE, TextureOp, DefaultOnly)                                  \
  X(COLORARG1, 2, TA_TEXTURE, TA_TEXTURE, TextureArg, AnyValue)                                     \
  X(COLORARG2, 3, TA_CURRENT, TA_CURRENT, TextureArg, AnyValue)                                     \
  X(ALPHAOP, 4, TOP_SELECTARG1, TOP_DISABLE, TextureOp, DefaultOnly)                                \
  X(ALPHAARG1, 5, TA_TEXTURE, TA_TEXTURE, TextureArg, AnyValue)                                     \
  X(ALPHAARG2, 6, TA_CURRENT, TA_CURRENT, TextureArg, AnyValue)                                     \
  X(BUMPENVMAT00, 7, 0, 0, DefaultOnly, AnyValue)                                                   \
  X(BUMPENVMAT01, 8, 0, 0, DefaultOnly, AnyValue)                                                   \
  X(BUMPENVMAT10, 9, 0, 0, DefaultOnly, AnyValue)                                                   \
  X(BUMPENVMAT11, 10, 0, 0, DefaultOnly, AnyValue)                                                  \
  X(TEXCOORDINDEX, 11, 0, stage, DefaultOnly, AnyValue) /* each stage reads its own set */          \
  X(ADDRESSU, 13, TADDRESS_WRAP, TADDRESS_WRAP, TextureAddress, AnyValue)                           \
  X(ADDRESSV, 14, TADDRESS_WRAP, TADDRESS_WRAP, TextureAddress, AnyValue)                           \
  X(BORDERCOLOR, 15, 0, 0, DefaultOnly, AnyValue)                                                   \
  X(MAGFILTER, 16, TEXF_POINT, TEXF_POINT, TextureFilter, AnyValue)                                 \
  X(MINFILTER, 17, TEXF_POINT, TEXF_POINT, TextureFilter, AnyValue)                                 \
  X(MIPFILTER, 18, TEXF_NONE, TEXF_NONE, TextureFilter, AnyValue)                                   \
  X(MIPMAPLODBIAS, 19, 0, 0, DefaultOnly, AnyValue)                                                 \
  X(MAXMIPLEVEL, 20, 0, 0, DefaultOnly, AnyValue)                                                   \
  X(MAXANISOTROPY, 21, 1, 1, DefaultOnly, AnyValue)                                                 \
  X(BUMPENVLSCALE, 22, 0, 0, DefaultOnly, AnyValue)                                                 \
  X(BUMPENVLOFFSET, 23, 0, 0, DefaultOnly, AnyValue)                                                \
  X(TEXTURETRANSFORMFLAGS, 24, TTFF_DISABLE, TTFF_DISABLE, TextureTransform, AnyValue)              \
  X(ADDRESSW, 25, TADDRESS_WRAP, TADDRESS_WRAP, AnyValue, AnyValue) /* 2D textures only */          \
  X(COLORARG0, 26, TA_CURRENT, TA_CURRENT, DefaultOnly, AnyValue)                                   \
  X(ALPHAARG0, 27, TA_CURRENT, TA_CURRENT, DefaultOnly, AnyValue)                                   \
  X(RESULTARG, 28, TA_CURRENT, TA_CURRENT, DefaultOnly, AnyValue)
