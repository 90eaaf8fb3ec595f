#pragma once

// Command and resource ids. The program's own commands keep the numbers its
// resources have always used; the standard ones keep the usual framework ids.
namespace ids {
// Resources
constexpr int IDR_MAINFRAME = 128;
constexpr int IDD_ABOUTBOX = 100;
constexpr int IDD_DLGTYPE = 130;

// Strings
constexpr int IDP_OLE_INIT_FAILED = 100;
constexpr int AFX_IDS_APP_TITLE = 57344;
constexpr int AFX_IDS_IDLEMESSAGE = 57345;
constexpr int AFX_IDS_OPENFILE = 61440;
constexpr int AFX_IDS_SAVEFILE = 61441;
constexpr int AFX_IDS_ALLFILTER = 61442;
constexpr int AFX_IDS_UNTITLED = 61443;
constexpr int AFX_IDP_FAILED_TO_CREATE_DOC = 61444;
constexpr int AFX_IDP_FAILED_TO_OPEN_DOC = 61445;
constexpr int AFX_IDP_FAILED_TO_SAVE_DOC = 61446;
constexpr int AFX_IDP_COMMAND_FAILURE = 61447;
constexpr int AFX_IDP_FAILED_MEMORY_ALLOC = 61448;

// Controls of the type dialog
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDC_RADIO_JPG = 1000;
constexpr int IDC_RADIO_PBM = 1007;

// The program's commands
constexpr int ID_EXTRACT_IMAGES = 32774; // toolbar button
constexpr int ID_EXTRACT_IMAGES_MENU = 32779;
constexpr int ID_NEXT_IMAGE = 32782;
constexpr int ID_PREV_IMAGE = 32785;

// Standard commands
constexpr int ID_FILE_NEW = 57600;
constexpr int ID_FILE_OPEN = 57601;
constexpr int ID_FILE_SAVE = 57603;
constexpr int ID_EDIT_COPY = 57634;
constexpr int ID_EDIT_CUT = 57635;
constexpr int ID_EDIT_PASTE = 57637;
constexpr int ID_EDIT_UNDO = 57643;
constexpr int ID_APP_ABOUT = 57664;
constexpr int ID_APP_EXIT = 57665;
constexpr int ID_NEXT_PANE = 57680;
constexpr int ID_PREV_PANE = 57681;

// Status bar panes
constexpr int ID_SEPARATOR = 0;
constexpr int ID_INDICATOR_CAPS = 59137;
constexpr int ID_INDICATOR_NUM = 59138;
constexpr int ID_INDICATOR_SCRL = 59139;
} // namespace ids
