/*
 * Numbers one dialog resource and its three controls, 200 to 203.
 */
#pragma once
#define IDD_PROBE 200
#define IDC_ASK 201
#define IDC_EDIT 202
#define IDC_LABEL 203
