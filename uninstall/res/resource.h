// Identifiers of VL95UNST's resources.
#pragma once
