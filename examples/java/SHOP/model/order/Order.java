package com.velmora.shop.model;

import java.io.Serializable;
import java.math.BigDecimal;
import java.time.LocalDate;
import java.util.ArrayList;
import java.util.List;

/**
 * An order of one customer with its lines.
 */
public class Order implements Serializable {
    private static final long serialVersionUID = 1L;

    private long number;
    private long customerId;
    private LocalDate ordered;
    private OrderStatus status = OrderStatus.OPEN;
    private final List<OrderLine> lines = new ArrayList<>();

    public long getNumber() { return number; }
    public void setNumber(long number) { this.number = number; }
    public long getCustomerId() { return customerId; }
    public void setCustomerId(long customerId) { this.customerId = customerId; }
    public LocalDate getOrdered() { return ordered; }
    public void setOrdered(LocalDate ordered) { this.ordered = ordered; }
    public OrderStatus getStatus() { return status; }
    public void setStatus(OrderStatus status) { this.status = status; }
    public List<OrderLine> getLines() { return lines; }

    // The total of all lines; cancelled orders are worth nothing.
    public BigDecimal total() {
        if (status == OrderStatus.CANCELLED) {
            return BigDecimal.ZERO;
        }
        BigDecimal sum = BigDecimal.ZERO;
        for (OrderLine line : lines) {
            sum = sum.add(line.amount());
        }
        return sum;
    }

    public enum OrderStatus { OPEN, SHIPPED, CANCELLED }
}
