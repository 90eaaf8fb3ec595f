#pragma once

// The ids a single-document program shares with every other one: its
// standard commands, the dialog buttons, the status bar's lock-key panes and
// the standard texts, each keeping the number the classic framework gives it.
namespace ids {
// Dialog buttons
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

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
constexpr int ID_INDICATOR_CAPS = 59137;
constexpr int ID_INDICATOR_NUM = 59138;
constexpr int ID_INDICATOR_SCRL = 59139;

// Standard texts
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
} // namespace ids
