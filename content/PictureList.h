// The demo game's pictures: pack entry name, picture size in pixels, drawing routine and its argument.
#pragma once

// BRANNOC_PICTURES(PICTURE) expands PICTURE(entry, width, height, routine, argument) once per picture.
// Sides are powers of two; the sizes some names carry are display sizes, not picture sizes.
// The routines live in content/tools/DrawPictures.cpp; readers of the table that only need the
// names and sizes ignore the last two fields.
#define BRANNOC_PICTURES(PICTURE)                                                                                      \
    /* Toolbar frame, nine parts (corners, edges, body; drawn 22 units wide). */                                       \
    PICTURE("textures.Desktop/toolbar_up_left.png", 32, 32, DrawToolbarPart, 0)                                        \
    PICTURE("textures.Desktop/toolbar_up.png", 32, 32, DrawToolbarPart, 1)                                             \
    PICTURE("textures.Desktop/toolbar_up_right.png", 32, 32, DrawToolbarPart, 2)                                       \
    PICTURE("textures.Desktop/toolbar_left.png", 32, 32, DrawToolbarPart, 3)                                           \
    PICTURE("textures.Desktop/toolbar_body.png", 32, 32, DrawToolbarPart, 4)                                           \
    PICTURE("textures.Desktop/toolbar_right.png", 32, 32, DrawToolbarPart, 5)                                          \
    PICTURE("textures.Desktop/toolbar_bottom_left.png", 32, 32, DrawToolbarPart, 6)                                    \
    PICTURE("textures.Desktop/toolbar_bottom.png", 32, 32, DrawToolbarPart, 7)                                         \
    PICTURE("textures.Desktop/toolbar_bottom_right.png", 32, 32, DrawToolbarPart, 8)                                   \
    /* Menu dialog frame, nine parts. */                                                                               \
    PICTURE("textures.Desktop/dlg_up_left.png", 64, 64, DrawDialogPart, 0)                                             \
    PICTURE("textures.Desktop/dlg_up.png", 64, 64, DrawDialogPart, 1)                                                  \
    PICTURE("textures.Desktop/dlg_up_right.png", 64, 64, DrawDialogPart, 2)                                            \
    PICTURE("textures.Desktop/dlg_left.png", 64, 64, DrawDialogPart, 3)                                                \
    PICTURE("textures.Desktop/dlg_body.png", 64, 64, DrawDialogPart, 4)                                                \
    PICTURE("textures.Desktop/dlg_right.png", 64, 64, DrawDialogPart, 5)                                               \
    PICTURE("textures.Desktop/dlg_bottom_left.png", 64, 64, DrawDialogPart, 6)                                         \
    PICTURE("textures.Desktop/dlg_bottom.png", 64, 64, DrawDialogPart, 7)                                              \
    PICTURE("textures.Desktop/dlg_bottom_right.png", 64, 64, DrawDialogPart, 8)                                        \
    /* Speech bubble: four corners, one body for the edges and the middle, the arrow. */                               \
    PICTURE("textures/bubble_up_left.png", 64, 64, DrawBubblePart, 0)                                                  \
    PICTURE("textures/bubble_up_right.png", 64, 64, DrawBubblePart, 2)                                                 \
    PICTURE("textures/bubble_body.png", 32, 32, DrawBubblePart, 4)                                                     \
    PICTURE("textures/bubble_bottom_left.png", 64, 64, DrawBubblePart, 6)                                              \
    PICTURE("textures/bubble_bottom_right.png", 64, 64, DrawBubblePart, 8)                                             \
    PICTURE("textures/bubble_arrow.png", 64, 64, DrawBubbleArrow, 0)                                                   \
    /* In-game interface. */                                                                                           \
    PICTURE("textures.Desktop/menubar.60x768.png", 64, 1024, DrawMenubar, 0)                                           \
    PICTURE("textures/buttons.ingame.png", 256, 256, DrawButtonsIngame, 0)                                             \
    PICTURE("textures/buttons.modes.png", 256, 256, DrawButtonsModes, 0)                                               \
    PICTURE("textures/timer.png", 256, 256, DrawTimer, 0)                                                              \
    PICTURE("textures/hint.png", 256, 256, DrawHint, 0)                                                                \
    PICTURE("textures/particule.4x4.png", 256, 256, DrawParticleStars, 0)                                              \
    PICTURE("textures/pulse.4x4.png", 256, 256, DrawParticlePulses, 0)                                                 \
    PICTURE("textures/flashlight.png", 512, 512, DrawFlashlight, 0)                                                    \
    PICTURE("textures/touch.png", 64, 64, DrawTouch, 0)                                                                \
    /* Menus. */                                                                                                       \
    PICTURE("textures/buttons.slider.png", 16, 32, DrawSlider, 0)                                                      \
    PICTURE("textures/buttons.kiv.png", 128, 128, DrawCollectionButton, 0)                                             \
    PICTURE("textures/extended.edition.png", 256, 256, DrawExtendedEdition, 0)                                         \
    PICTURE("textures/buttons.profiles.png", 256, 256, DrawButtonsProfiles, 0)                                         \
    PICTURE("textures/buttons.nav.png", 256, 256, DrawButtonsNav, 0)                                                   \
    PICTURE("textures/buttons.langs.png", 256, 256, DrawButtonsLangs, 0)                                               \
    PICTURE("textures/buttons.social.png", 256, 256, DrawButtonsSocial, 0)                                             \
    PICTURE("textures.Desktop/buttons.games.png", 512, 512, DrawButtonsGames, 0)                                       \
    PICTURE("textures.Desktop/logo.windows.128x128.png", 128, 128, DrawPlatformLogo, 0)                                \
    /* Credits logos (drawn 200 units wide). */                                                                        \
    PICTURE("textures/logo_editor.png", 256, 256, DrawCreditsLogo, 0)                                                  \
    PICTURE("textures/logo_graph.png", 256, 256, DrawCreditsLogo, 1)                                                   \
    PICTURE("textures/logo_dev.png", 256, 256, DrawCreditsLogo, 2)                                                     \
    /* Backdrop, loading sprites, panels. */                                                                           \
    PICTURE("textures/background.png", 512, 512, DrawBackground, 0)                                                    \
    PICTURE("textures/loading_small.png", 128, 128, DrawLoadingSmall, 0)                                               \
    PICTURE("textures/loading_big.png", 256, 256, DrawLoadingBig, 0)                                                   \
    PICTURE("textures.Desktop/more_games.png", 1024, 1024, DrawMoreGames, 0)                                           \
    PICTURE("textures.Desktop/more_bonus.png", 512, 512, DrawMoreBonus, 0)                                             \
    /* Intro logos: JPEG, shown over the whole 1024 x 768 screen. */                                                   \
    PICTURE("textures.Desktop/logo_editeur.pellory.1024x768.jpg", 1024, 1024, DrawIntroLogo, 0)                        \
    PICTURE("textures.Desktop/logo_developpeurs.drisket_farrowel.1024x768.jpg", 1024, 1024, DrawIntroLogo, 1)          \
    PICTURE("textures.Desktop/logo_collection.kivlander.1024x768.jpg", 1024, 1024, DrawIntroLogo, 2)
