/*
 * Defines the one `store`; zeroed, its first nonempty pool_alloc takes a block.
 */
#include "store/store_state.h"

StoreState store;
