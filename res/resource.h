// Resource, command and control numbers shared by the resource script and
// the code. The numbers are part of the program's design: menus send the
// 1xx commands, accelerators their 3xx twins.
#pragma once

// Windows looks resources up by type and number together, so a number need only be unique within
// its type: a menu, a dialog and a command may share one.
#define IDR_MAINMENU            100
#define IDR_ACCELERATORS        300
#define IDI_MAINICON            200
#define IDI_ABOUTICON           1
#define IDS_OPEN_ERROR          634
#define IDS_LAYOUT_MEMORY       635
#define IDS_ARCHIVE_ERROR       636
#define IDS_ARCHIVE_NO_BOOKS    637
#define IDS_ZIP_ENCRYPTED       638
#define IDS_ZIP_METHOD          639
#define IDS_ZIP_MULTIPART       640
#define IDS_ZIP_DAMAGED         641
#define IDD_TOOLBAR             510
#define IDD_GOTO                550
// Control numbers start again at 101 in each dialog, which works because a control is looked up
// through its own dialog. They also stay clear of the system's IDOK (1) and IDCANCEL (2).
#define IDC_GOTO_PERCENT        101
#define IDD_FIND                570
#define IDC_FIND_TEXT           101
#define IDC_FIND_MATCH_CASE     102
#define IDD_CONTENTS            580
#define IDC_CONTENTS_LIST       101
#define IDD_BOOKMARKS           590
#define IDC_BOOKMARKS_LIST      101
#define IDC_BOOKMARKS_DELETE    102
#define IDD_FIND_ALL            600
#define IDC_FIND_ALL_COUNT      101
// The list is 102 here, while the contents, bookmarks and entry dialogs have theirs at 101.
#define IDC_FIND_ALL_LIST       102
#define IDD_ENTRY_CHOICE        610
#define IDC_ENTRY_LIST          101
#define IDD_ABOUT               540
// A click on this button arrives as 101, not IDOK, while Esc still reaches a dialog procedure as
// IDCANCEL.
#define IDC_ABOUT_OK            101
#define IDC_ABOUT_TEXT          102
#define IDD_SETTINGS            560
#define IDC_SET_SMOOTH          101
#define IDC_SET_HALFSCREEN      102
#define IDC_SET_WAVE            103
#define IDC_SET_INSTANT_SHIFT   110
#define IDC_SET_SMOOTH_NEWLINE  111
#define IDC_SET_SCROLL_GROUP    120
#define IDC_SET_AUTO_OPEN       130
#define IDC_SET_COLUMN          140

// Menu commands.
#define IDM_EXIT                101
#define IDM_OPEN                103
// Both ends are included: 110 to 119 gives ten numbers, one for each recent slot. Other commands
// must stay out of this range.
#define IDM_RECENT_FIRST        110
#define IDM_RECENT_LAST         119
#define IDM_FONT                131
#define IDM_BACKGROUND          132
#define IDM_SETTINGS            133
#define IDM_AUTOSCROLL          134
#define IDM_SLOWER              135
#define IDM_FASTER              136
// The four from here follow the order of the stored encoding choices 1 to 4, so 163 - 160 = 3 is
// KOI8-R. IDM_ENC_AUTO breaks the pattern: its stored choice is 0, not 5.
#define IDM_ENC_ANSI            161
#define IDM_ENC_ASCII           162
#define IDM_ENC_KOI8R           163
#define IDM_ENC_UTF8            164
#define IDM_ENC_AUTO            165
#define IDM_GOTO                170
#define IDM_BACK                171
#define IDM_FIND                172
#define IDM_FIND_NEXT           173
#define IDM_FIND_PREVIOUS       174
#define IDM_FULLSCREEN          175
#define IDM_NIGHT               176
#define IDM_FONT_BIGGER         177
#define IDM_FONT_SMALLER        178
#define IDM_CONTENTS            182
#define IDM_NEXT_CHAPTER        183
#define IDM_PREV_CHAPTER        184
#define IDM_ADD_BOOKMARK        185
#define IDM_BOOKMARKS           186
#define IDM_FIND_ALL            187
#define IDM_HELP                198
#define IDM_ABOUT               199
// The popup numbers lie outside the 1xx block and have no 3xx twin, so a handler for
// IDM_AUTOSCROLL does not catch 900 by itself.
#define IDM_POPUP_AUTOSCROLL    900
#define IDM_POPUP_LEAVE_FULLSCREEN 901

// Accelerator twins of the menu commands.
#define IDM_ACCEL_OPEN          303
#define IDM_ACCEL_FONT          331
#define IDM_ACCEL_SETTINGS      333
#define IDM_ACCEL_ENC_ANSI      361
#define IDM_ACCEL_ENC_ASCII     362
#define IDM_ACCEL_ENC_KOI8R     363
#define IDM_ACCEL_ENC_UTF8      364
#define IDM_ACCEL_GOTO          370
#define IDM_ACCEL_BACK          371
#define IDM_ACCEL_FIND          372
#define IDM_ACCEL_FIND_NEXT     373
#define IDM_ACCEL_FIND_PREVIOUS 374
#define IDM_ACCEL_FULLSCREEN    375
#define IDM_ACCEL_NIGHT         376
#define IDM_ACCEL_FONT_BIGGER   377
#define IDM_ACCEL_FONT_SMALLER  378
#define IDM_ACCEL_CONTENTS      382
#define IDM_ACCEL_NEXT_CHAPTER  383
#define IDM_ACCEL_PREV_CHAPTER  384
#define IDM_ACCEL_ADD_BOOKMARK  385
#define IDM_ACCEL_BOOKMARKS     386
#define IDM_ACCEL_FIND_ALL      387
#define IDM_ACCEL_HELP          398

// Toolbar panel controls.
#define IDC_TB_OPEN             101
#define IDC_TB_FONT             102
#define IDC_TB_COLOR            103
#define IDC_TB_SLOWER           104
#define IDC_TB_FASTER           105
#define IDC_TB_SETTINGS         106
#define IDC_TB_AUTOSCROLL       107
#define IDC_TB_SPEED            150
#define IDC_TB_RATE             401
#define IDC_TB_PERCENT          402

// Toolbar pictures: 2 * id + 498 for buttons 101 to 106, plus 1 pressed.
#define IDB_OPEN                700
#define IDB_OPEN_PRESSED        701
#define IDB_FONT                702
#define IDB_FONT_PRESSED        703
#define IDB_COLOR               704
#define IDB_COLOR_PRESSED       705
#define IDB_SLOWER              706
#define IDB_SLOWER_PRESSED      707
#define IDB_FASTER              708
#define IDB_FASTER_PRESSED      709
#define IDB_SETTINGS            710
#define IDB_SETTINGS_PRESSED    711
// Button 107 would give 712 by the formula, but its pictures show a state, stopped or running, so
// they stand apart.
#define IDB_AUTO_STOPPED        720
#define IDB_AUTO_RUNNING        721

// Child window ids of the main window.
#define IDC_VIEW                1
#define IDC_SCROLLBAR           2
