// UNINSTAL.EXE's resources.
#pragma once
#define IDD_UNINSTALL 100
#define IDC_UNINSTALL_FILE 101
#define IDC_UNINSTALL_GAUGE 102
// The repair's window (English and French) and its disk prompt.
#define IDD_REPAIR 200
#define IDD_REPAIR_FR 201
#define IDC_REPAIR_SUMMARY 210
#define IDC_REPAIR_MISSING 211
#define IDC_REPAIR_MISSINGLIST 212
#define IDC_REPAIR_DAMAGED 213
#define IDC_REPAIR_DAMAGEDLIST 214
#define IDC_REPAIR_CHANGED 215
#define IDC_REPAIR_CHANGEDLIST 216
#define IDD_REPAIRDISK 220
#define IDD_REPAIRDISK_FR 221
#define IDC_REPAIRDISK_TEXT 222
#define IDC_REPAIRDISK_PATH 223
// The entry's window: a change of the components, or the repair (English and French);
// row k (0 to 14) a component's check box and its size.
#define IDD_CHANGE 320
#define IDD_CHANGE_FR 319
#define IDC_CHANGE_TEXT 321
#define IDC_CHANGE_NEEDED 322
#define IDC_CHANGE_FREE 323
#define IDC_CHANGE_REPAIR 324
#define IDC_CHANGE_ROW 330
#define IDC_CHANGE_SIZE 350
#define kChangeRows 15
