// Pictures drawn from the level sources: scenes, their objects, toolbar sheets, tooltips, mini-game boards,
// title-screen layers, speaker labels, the countdown clock and the splash pictures.
#pragma once

#include "content/tools/LevelSource.h"

#include <cairo.h>

#include <string>
#include <vector>

// A picture shown on the contact sheet only; the caller destroys the surface.
struct SReviewPicture
{
    std::string strName;
    cairo_surface_t* pSurface;
};

// Draws quarter q of grandfather's chart (the JIGSAW picture: 0 top left, 1 top right, 2 bottom left, 3 bottom
// right) over the box (0, 0)-(w, h): the four torn pieces of the map.
void DrawChartQuarter(cairo_t* cr, double w, double h, int q);

// Draws an object of the level sources into the box (0, 0)-(w, h). False for an unknown routine.
bool DrawObject(cairo_t* cr, const std::string& strRoutine, double w, double h);
bool HasObjectRoutine(const std::string& strRoutine);

// Writes a surface as a JPEG of quality 90 (DrawPictures.cpp).
bool WriteJpeg(cairo_surface_t* pSurface, const std::string& strPath);

// Draws every picture the sources name and writes it under the pack's staging folder (or, for the splash
// pictures, the data folder); appends the scenes with their objects outlined and the mini-game boards for
// review. Problems (an unknown routine, a failed write) are appended to the list.
void DrawSourcePictures(const SGameSource& game, const std::string& strStage, const std::string& strData,
                        std::vector<SReviewPicture>* pReview, std::vector<std::string>* pProblems);
