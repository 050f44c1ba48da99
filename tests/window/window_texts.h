/*
 * Gives the window's texts one shared definition, where the leading word, dialog or box, tells a
 * file dialog's title from a message box's text, and the Info text has no such word.
 */
#pragma once

#include <string>

// What a scripted desktop writes down for the window's dialogs and boxes.
inline const std::string kOpenTitle = "dialog Choose Colobot model file (from colobot2.dat).";
inline const std::string kSaveTitle = "dialog Save Wavefront .obj and .mtl file.";
inline const std::string kDone = "box Converting done.";
// The line break is a bare \r, so the entry stays on one line when text is split at \n.
inline const std::string kDropOne =
    "box Drop one model file on the window to convert it.\rSeveral files or a folder are not "
    "taken.";
inline const std::string kNothing =
    "box No triangles match range conditions. File will not be saved.";
// The Info box's text.
inline const std::string kInfo =
    "velmora  --  Colobot 3D model file (.mod) to Wavefront .obj file converter\r\r\r"
    "You can watch and render .obj files using 3D editors like Blender\r\r"
    "If you want to have textured models, please unpack colobot1.dat\r"
    "to \"textures\" directory in .obj save folder.\r\r\r"
    "Made by Quillex\rHome page: https://quillex.example/velmora";
