#include "convert/units.h"
