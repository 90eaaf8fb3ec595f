#pragma once

#include "uikit/StandardIds.h"

// The program's own ids, with the numbers its resources have always used;
// the standard ones come from the platform.
namespace ids {
// The main window's resources: menu, toolbar, icon, document-template string
constexpr int IDR_MAINFRAME = 128;

// Radio buttons of the type dialog, one per output type, in table order
constexpr int IDC_RADIO_JPG = 1000;
constexpr int IDC_RADIO_TIFF = 1001;
constexpr int IDC_RADIO_BMP = 1002;
constexpr int IDC_RADIO_WBMP = 1003;
constexpr int IDC_RADIO_PGM = 1004;
constexpr int IDC_RADIO_PPM = 1005;
constexpr int IDC_RADIO_PNG = 1006;
constexpr int IDC_RADIO_PBM = 1007;

// The extraction options dialog
constexpr int IDC_PAGES_FIRST_THREE = 1010;
constexpr int IDC_PAGES_ALL = 1011;
constexpr int IDC_PAGES_RANGE = 1012;
constexpr int IDC_FIRST_PAGE = 1013;
constexpr int IDC_LAST_PAGE = 1014;
constexpr int IDC_KEEP_JPEG = 1015;
constexpr int IDC_JPEG_QUALITY = 1016;
constexpr int IDC_PAGE_NAMES = 1017;
constexpr int IDC_SKIP_DUPLICATES = 1018;
constexpr int IDC_SKIP_SMALL = 1019;
constexpr int IDC_SMALL_SIZE = 1020;
constexpr int IDC_AS_ON_PAGE = 1021;

// The program's commands
constexpr int ID_EXTRACT_IMAGES = 32774; // toolbar button
constexpr int ID_EXTRACT_IMAGES_MENU = 32779;
constexpr int ID_NEXT_IMAGE = 32782;
constexpr int ID_PREV_IMAGE = 32785;
constexpr int ID_EXTRACTION_OPTIONS = 32796;
constexpr int ID_OPEN_IMAGE_FOLDER = 32797;
// The view menu's commands
constexpr int ID_VIEW_FIT = 32810;
constexpr int ID_VIEW_NATURAL = 32811;
constexpr int ID_VIEW_ZOOM_IN = 32812;
constexpr int ID_VIEW_ZOOM_OUT = 32813;
constexpr int ID_VIEW_FULL_SCREEN = 32814;
constexpr int ID_VIEW_THUMBNAILS = 32815;
constexpr int ID_FIRST_IMAGE = 32816;
constexpr int ID_LAST_IMAGE = 32817;
constexpr int ID_BROWSE_FOLDER = 32818;
constexpr int ID_VIEW_SMOOTH_ZOOM = 32819;
constexpr int ID_COPY_PATH = 32820;
} // namespace ids
