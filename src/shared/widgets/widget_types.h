#pragma once

// Makes the painted widgets known to QML as "Quillet.Widgets"; idempotent.
void registerWidgetTypes();
