// Light or dark: the colour scheme a view is drawn in. A plain value, so that
// colouring code and caches can take it without asking the desktop.
#pragma once

enum class ColorScheme { Light, Dark };
