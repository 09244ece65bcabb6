// The about library grows its windows and objects here.
