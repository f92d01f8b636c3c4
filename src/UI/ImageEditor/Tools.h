#pragma once

// The drawing objects of the image editor, their list and their factory, in one include.
#include "UI/ImageEditor/BoxTools.h"
#include "UI/ImageEditor/GraphicFactory.h"
#include "UI/ImageEditor/GraphicObj.h"
#include "UI/ImageEditor/GraphicObjectList.h"
#include "UI/ImageEditor/NumberImageTools.h"
#include "UI/ImageEditor/StrokeTools.h"
#include "UI/ImageEditor/TextTools.h"
#include "UI/ImageEditor/ToolParams.h"
