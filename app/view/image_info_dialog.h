// The image-information dialog "画像情報".
#pragma once

class CQuovoDoc;
class QWidget;

void ShowImageInfoDialog(QWidget* parent, const CQuovoDoc& doc);
