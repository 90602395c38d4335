// corpus test follows
